// What a program with the SDK objects compiled in (devhttpd, devconsole) uses
// beside the C entry points of devsdk.h. libdevsdk.so does not export these.
#pragma once

#include <string>
#include <vector>

namespace devsdk {

// Records where the program runs and opens the service log; once, before lib_init_sdk.
void startProcess();
// The port the SDK publishes its methods on unless the settings choose another.
int defaultPort();
// The SDK object's callable methods, in registration order.
const std::vector<std::string>& methodNames();
// The compact result document of code: {"msg":<its message in the code table>,"result":code},
// without "msg" when the table has no such code.
std::string resultDocument(int code);
// The method a plain polling document names ({"funccode":"name"} and nothing
// else); false for any other text, which only the JSON reader can read.
bool plainMethodName(const char* argsJson, std::string& name);
// The methods that do no device I/O: they read or change only the SDK
// object's own state, so a host may run one on its own thread while no other
// call runs. heart_beat changes nothing and may run beside any call.
const std::vector<std::string>& methodsWithoutDevice();

}  // namespace devsdk
