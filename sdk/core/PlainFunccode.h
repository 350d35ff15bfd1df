// The argument document polling clients send most: {"funccode":"name"} with a
// plain name and nothing else. Such a text parses to that one member, so it
// can be read without the JSON reader.
#pragma once

#include <string>

// The name, when text is exactly such a document; false for any other text.
bool plainFunccode(const char* text, std::string& funccode);
