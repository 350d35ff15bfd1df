// Process initialisation: where the running program lives, and the start-up records.
#pragma once

#include <json/json.h>

#include "base/ProgramLocation.h"

void initialization();
void finalization();
void ReleaseLibrary();

// 0 when text parses without any error, else -1.
int convertString2json(const char* text, Json::Value& value);
