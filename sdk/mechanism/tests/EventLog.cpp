/*
 * Keeps each event document a listener receives, in arrival order.
 */
#include "EventLog.h"

std::vector<std::string>& EventLog::documents() {
    static std::vector<std::string> docs;
    return docs;
}

int EventLog::listener(char* document) {
    documents().push_back(document);
    return 0;
}
