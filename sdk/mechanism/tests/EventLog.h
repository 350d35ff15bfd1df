// Collects event documents raised through a listener.
#pragma once

#include <string>
#include <vector>

struct EventLog {
    static std::vector<std::string>& documents();
    static int listener(char* document);
};
