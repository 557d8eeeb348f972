// Editing one top-level member of a JSON object in its text, leaving every other byte of the
// text as its author wrote it (order, blanks, comments in strings, number forms).
#pragma once

#include <string>

// Puts valueText as the value of the top-level member key of the object in text: its last
// occurrence is replaced, or the member is added at the end. false when text is not one
// JSON object.
bool SetTopLevelMember(const std::string& text, const std::string& key, const std::string& valueText,
                       std::string* out);
