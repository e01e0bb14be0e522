// SPDX-License-Identifier: MIT
// The program's texts as they reach standard output, line ends translated.
#pragma once

#include <string>

namespace expected {

inline const std::string first_prompt = "\r\n\r\n     Enter a number to be added to 2:\r\n     ";
inline const std::string second_prompt =
    "\r\n\r\n     Enter the number of times to display a message:\r\n     ";
inline const std::string explanation = "\r\n\r\n     This program uses boam and duv to add\r\n"
                                       "     2 to an input number, and display count\r\n"
                                       "     messages, and beep.  The results are:\r\n\r\n";
inline const std::string slogan = "     B\x99\x8EM DUV!\n\r";

inline std::string report(int sum) {
    return "\r\n\r\n     The sum of your number and 2 is " + std::to_string(sum) +
           "!\r\n\r\n     *********  The end of the boam and duv demonstration  *********\r\n\r\n"
           "     This program is brought to you by  B\x99\x8EM DUV!\r\n\r\n     ";
}

inline std::string announcement(unsigned lines) {
    std::string text = "\a";
    for (unsigned i = 0; i < lines; ++i) {
        text += slogan;
    }
    return text;
}

// The text as a UTF-8 terminal gets it: the slogan's two letters spelled as
// Ö and Ä.
inline std::string in_utf8(std::string text) {
    for (std::size_t at = 0; (at = text.find("B\x99\x8EM", at)) != std::string::npos;) {
        text.replace(at, 4, "B\xC3\x96\xC3\x84M");
    }
    return text;
}

// Standard output a device: everything in program order.
inline std::string on_device(int sum, unsigned lines) {
    return first_prompt + second_prompt + explanation + announcement(lines) + report(sum);
}

// Standard output a file: the direct writes first, the formatted text at exit.
inline std::string in_file(int sum, unsigned lines) {
    return announcement(lines) + first_prompt + second_prompt + explanation + report(sum);
}

} // namespace expected
