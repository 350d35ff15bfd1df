// cr80demo and KQCR80Printer.so against a simulated printer: each case starts
// kiosk-sim and runs one test of cr80_sim_client under it.
#include <gtest/gtest.h>

#include "SimLauncher.h"

namespace {

using Scenario = kqtest::SimScenario;

class Cr80Sim : public ::testing::TestWithParam<Scenario> {};

TEST_P(Cr80Sim, Scenario) {
    kqtest::expectScenarioPasses(GetParam(), SIM_CLIENT_BIN, 180000);
}

INSTANTIATE_TEST_SUITE_P(
    Printers, Cr80Sim,
    ::testing::Values(
        Scenario{"PrintSample", {"--printer", "A1"}, "SimCr80Demo.PrintsTheSampleUprightAndTurned"},
        Scenario{
            "SdkEraseRectangles", {"--printer", "A1"}, "SimCr80Sdk.EraseRectanglesAndCounters"},
        Scenario{"SerialTooLong", {}, "SimCr80Demo.SerialNumberTooLongIsRefused"},
        Scenario{"NumbersOnOneLine", {}, "SimCr80Demo.NumbersMayShareALine"},
        Scenario{"StartUpFailures", {}, "SimCr80Demo.StartUpFailuresWaitForANumber"},
        Scenario{"NoPrinter", {}, "SimCr80Demo.NoSdkAndNoPrinter"}),
    [](const ::testing::TestParamInfo<Scenario>& p) { return std::string(p.param.name); });

}  // namespace
