// The printer driver and ecptest against simulated printers: each case starts
// kiosk-sim with its printers and runs one scenario of printer_sim_client under it.
#include <gtest/gtest.h>

#include <cstdio>

#include "SimLauncher.h"

namespace {
using Args = std::vector<std::string>;

using Scenario = kqtest::SimScenario;

// A printer's params= text, written as two-digit hex bytes that are all 00 except the last.
const std::string kFast =
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01";

// Replaces kFast's first two characters with byte0, so fastParams("02") gives "02 00 ... 01".
// byte0 must be exactly two characters, or the spacing shifts.
std::string fastParams(const char* byte0) {
    return std::string(byte0) + kFast.substr(2);
}

// Builds "--printer P00" through "--printer P<n-1>". ManyPrinters passes 51, one more than the
// client scenario expects the driver to keep.
Args manyPrinters(int n) {
    Args a;
    for (int i = 0; i < n; ++i) {
        char id[8];
        std::snprintf(id, sizeof id, "P%02d", i);
        a.insert(a.end(), {"--printer", id});
    }
    return a;
}

class EcpSim : public ::testing::TestWithParam<Scenario> {};

// Runs the scenario's printer_sim_client filter under a simulator started with the scenario's
// printer arguments, and passes 90000 as the limit.
TEST_P(EcpSim, Scenario) {
    kqtest::expectScenarioPasses(GetParam(), SIM_CLIENT_BIN, 90000);
}

// The last lambda names each instance after Scenario::name. Names must therefore be unique and
// consist only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Printers, EcpSim,
    ::testing::Values(
        Scenario{"Enumerate", {"--printer", "B2", "--printer", "A1"}, "SimEnumerate.*"},
        Scenario{"NoPrinter", {}, "SimNoPrinter.*"},
        Scenario{"ManyPrinters", manyPrinters(51), "SimManyPrinters.*"},
        Scenario{"CardFlow", {"--printer", "A1"}, "SimCardFlow.*"},
        Scenario{"Careless", {"--printer", "A1"}, "SimCareless.*"},
        Scenario{"FastMode",
                 {"--printer", "F0,params=" + fastParams("00"), "--printer",
                  "F1,params=" + fastParams("01"), "--printer", "F2,params=" + fastParams("02"),
                  "--printer", "N0"},
                 "SimFastMode.*"},
        Scenario{"Handshake", {"--printer", "A1"}, "SimLink.HandshakeAndReplyChecks"},
        Scenario{"PulledCable", {"--printer", "A1"}, "SimLink.PulledCable*"},
        Scenario{"PluggedBack", {"--printer", "A1"}, "SimLink.PrinterPluggedBack*"},
        Scenario{"GoneForGood", {"--printer", "A1"}, "SimLink.PrinterGoneForGood*"},
        Scenario{"SlowLink", {"--printer", "A1"}, "SimSlowLink.*"},
        Scenario{"EcptestNoPrinter", {}, "SimEcptest.NoPrinter"},
        Scenario{"EcptestNoIdentity", {"--printer", "A1"}, "SimEcptest.PrinterWithoutIdentity"},
        Scenario{"EcptestMenus",
                 {"--printer", "A1", "--printer", "B2"},
                 "SimEcptest.MenusEraseAndPrint"},
        Scenario{"EcptestFailures", {"--printer", "A1"}, "SimEcptest.FailuresEndAfterAKeyPress"}),
    [](const ::testing::TestParamInfo<Scenario>& p) { return std::string(p.param.name); });
}  // namespace
