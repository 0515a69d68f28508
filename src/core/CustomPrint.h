#pragma once
#include <QString>
#include <string>

// Time-stamped console message from any thread: "%H:%M:%S : " then the text, in one write and
// without a line ending, so the console shows it as one paragraph.
void custom_print(const QString& text);
void custom_print(const std::string& text);
void custom_print(const char* text);
