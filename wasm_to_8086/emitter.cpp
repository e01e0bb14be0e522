// SPDX-License-Identifier: MIT
#include "wasm_to_8086/emitter.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace wasm_to_8086 {

void emit(std::string& text, const char* format, ...) {
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    (void)std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    text += '\t';
    text += line;
    text += '\n';
}

std::string numbered(const char* prefix, std::uint64_t number) {
    char text[40];
    (void)std::snprintf(text, sizeof text, "%s%llu", prefix,
                        static_cast<unsigned long long>(number));
    return text;
}

std::string label_name(std::uint32_t number) {
    return numbered("L", number);
}

void label(std::string& text, std::uint32_t number) {
    text += label_name(number) + ":\n";
}

std::uint32_t new_label(program& p) {
    return p.labels++;
}

const std::vector<runtime_piece>& runtime_pieces() {
    static const std::vector<runtime_piece> pieces = [] {
        std::vector<runtime_piece> list;
        for (std::size_t file = 0; file < runtime_file_count; ++file) {
            const std::string text = runtime_files[file];
            std::size_t at = 0;
            while (at < text.size()) {
                std::size_t end = text.find('\n', at);
                if (end == std::string::npos) {
                    end = text.size();
                }
                const std::string line = text.substr(at, end - at);
                at = end + 1;
                if (line.rfind(";; piece ", 0) == 0) {
                    runtime_piece piece;
                    std::size_t word = 9;
                    bool needs = false;
                    while (word < line.size()) {
                        std::size_t stop = line.find(' ', word);
                        if (stop == std::string::npos) {
                            stop = line.size();
                        }
                        const std::string name = line.substr(word, stop - word);
                        if (piece.name.empty()) {
                            piece.name = name;
                        } else if (name == "needs") {
                            needs = true;
                        } else if (needs && !name.empty()) {
                            piece.needs.push_back(name);
                        }
                        word = stop + 1;
                    }
                    piece.text = "\n; run-time: " + piece.name + "\n";
                    list.push_back(piece);
                } else if (!list.empty()) {
                    list.back().text += line + "\n";
                }
            }
        }
        return list;
    }();
    return pieces;
}

namespace {

struct service {
    const char* name;
    std::size_t params;
    bool has_result;
};

// The DOS services, every parameter and result an i32.
constexpr service services[] = {
    {"ioctl", 1, true}, {"transfer", 4, true}, {"putc", 1, false},
    {"puts", 1, false}, {"exit", 1, false},
};

std::string text_bytes(const std::string& text) {
    bool plain = true;
    for (char c : text) {
        const auto ch = static_cast<unsigned char>(c);
        plain = plain && ch >= 0x20 && ch < 0x7F && ch != '\'';
    }
    if (plain && !text.empty()) {
        return "'" + text + "', 0";
    }
    std::string out;
    for (char c : text) {
        const auto ch = static_cast<unsigned char>(c);
        out += std::to_string(ch) + ", ";
    }
    return out + "0";
}

// The piece and those it needs, and those they need.
void add_piece(const std::string& name, std::set<std::string>& chosen) {
    std::vector<std::string> to_add{name};
    while (!to_add.empty()) {
        const std::string next = to_add.back();
        to_add.pop_back();
        if (!chosen.insert(next).second) {
            continue;
        }
        for (const runtime_piece& piece : runtime_pieces()) {
            if (piece.name == next) {
                to_add.insert(to_add.end(), piece.needs.begin(), piece.needs.end());
            }
        }
    }
}

const runtime_piece* piece_named(const std::string& name) {
    for (const runtime_piece& piece : runtime_pieces()) {
        if (piece.name == name) {
            return &piece;
        }
    }
    return nullptr;
}

} // namespace

bool check_imports(const module& m, diagnostic& error) {
    for (const import_function& import : m.imports) {
        const function_type& t = m.types[import.type];
        const service* found = nullptr;
        for (const service& s : services) {
            if (import.module == "dos" && import.name == s.name) {
                found = &s;
            }
        }
        if (found == nullptr) {
            error.message = "import " + import.module + "." + import.name +
                            ": not a DOS service (module dos: ioctl, transfer, putc, puts, exit)";
            return false;
        }
        bool fits =
            t.params.size() == found->params && t.results.size() == (found->has_result ? 1U : 0U);
        for (value_type v : t.params) {
            fits = fits && v == value_type::i32;
        }
        for (value_type v : t.results) {
            fits = fits && v == value_type::i32;
        }
        if (!fits) {
            error.message = "import " + import.module + "." + import.name +
                            ": its type differs from the service's";
            return false;
        }
    }
    return true;
}

std::string write_program(const module& m, const program& p) {
    std::string out;
    out += "; 8086 code made by wasm_to_8086 from a wasm module: a .COM program for\n";
    out += "; nasm -f bin. The code and data are in the program's segment, the wasm\n";
    out += "; memory in the segment after the 8086 stack, ES for the whole run.\n";
    out += "\tcpu 8086\n\tbits 16\n\torg 100h\n\n";
    out += "%define MEMORY_PAGES " + std::to_string(m.memory_pages) + "\n";
    out += "%define ENTRY_FUNCTION f" + std::to_string(m.entry) + "\n";
    if (!type_of_function(m, m.entry).results.empty()) {
        out += "%define ENTRY_GIVES_STATUS\n";
    }
    if (m.start != no_function) {
        out += "%define START_FUNCTION f" + std::to_string(m.start) + "\n";
    }
    out += "__memory_pages equ MEMORY_PAGES\n";
    // Each function's check of the stack, unless the stack is known to be
    // deep enough for any chain of calls.
    out += "%macro check_stack 0\n";
    if (!p.stack_known) {
        out += "\tcmp sp,__stack_floor\n\tjae %%fits\n\tcall __trap_stack\n%%fits:\n";
    }
    out += "%endmacro\n";

    std::set<std::string> chosen;
    add_piece("start", chosen);
    if (!p.stack_known) {
        add_piece("trap", chosen);
    }
    for (const std::string& name : p.pieces) {
        add_piece(name, chosen);
    }
    for (const import_function& import : m.imports) {
        add_piece("dos." + import.name, chosen);
    }
    out += piece_named("start")->text;

    for (std::uint32_t i = 0; i < m.imports.size(); ++i) {
        out += numbered("f", i) + " equ __dos_" + m.imports[i].name + "\n";
    }
    for (std::uint32_t i = 0; i < p.same_as.size(); ++i) {
        if (p.same_as[i] != no_function) {
            out += numbered("f", i) + " equ " + numbered("f", p.same_as[i]) + "\n";
        }
    }
    for (const std::string& text : p.functions) {
        out += text;
    }
    for (const runtime_piece& piece : runtime_pieces()) {
        if (piece.name != "start" && chosen.contains(piece.name)) {
            out += piece.text;
        }
    }

    if (chosen.contains("call_indirect")) {
        out += "\n; The table: each element's function and its type, or two zeros.\n";
        out += "__table_size equ " + std::to_string(m.table.size()) + "\n__table:\n";
        for (std::uint32_t element : m.table) {
            if (element == no_function) {
                out += "\tdw 0, 0\n";
            } else {
                const std::uint32_t type = element < m.imports.size()
                                               ? m.imports[element].type
                                               : m.functions[element - m.imports.size()].type;
                out += "\tdw f" + std::to_string(element) + ", " +
                       std::to_string(canonical_type(m, type)) + "\n";
            }
        }
    }
    out += "\n; Where each function starts, and its name, for a trap's message.\n";
    // A function that only calls another is that other one.
    std::vector<std::uint32_t> own;
    for (std::uint32_t i = 0; i < function_count(m); ++i) {
        if (i >= p.same_as.size() || p.same_as[i] == no_function) {
            own.push_back(i);
        }
    }
    out += "__function_count equ " + std::to_string(own.size()) + "\n__functions:\n";
    for (std::uint32_t i : own) {
        out += "\tdw " + numbered("f", i) + ", " + numbered("__name_", i) + "\n";
    }
    for (std::uint32_t i : own) {
        out += numbered("__name_", i) + ": db " + text_bytes(m.names[i]) + "\n";
    }
    out += "\n; The data segments: size, place in the memory, bytes; then 0.\n__data_list:\n";
    for (std::size_t d = 0; d < m.data.size(); ++d) {
        if (m.data[d].size != 0) {
            out += "\tdw " + std::to_string(m.data[d].size) + ", " +
                   std::to_string(m.data[d].offset) + ", __data_" + std::to_string(d) + "\n";
        }
    }
    out += "\tdw 0\n";
    for (std::size_t d = 0; d < m.data.size(); ++d) {
        if (m.data[d].size == 0) {
            continue;
        }
        out += numbered("__data_", d) + ":";
        for (std::uint32_t k = 0; k < m.data[d].size; ++k) {
            out += (k % 16 == 0 ? "\n\tdb " : ", ") + std::to_string(m.bytes[m.data[d].begin + k]);
        }
        out += "\n";
    }
    // The globals and the pushed constants last, just below the stack, so
    // that a stack too small for the program shows in what it computes.
    out += "\n; The globals.\n";
    for (std::size_t g = 0; g < m.globals.size(); ++g) {
        const std::uint64_t v = m.globals[g].init;
        const int words = m.globals[g].type == value_type::i64 ? 4 : 2;
        out += numbered("g", g) + ": dw ";
        for (int w = 0; w < words; ++w) {
            out += std::to_string((v >> (16 * w)) & 0xFFFF) + (w + 1 < words ? ", " : "\n");
        }
    }
    if (!p.words.empty()) {
        out += "\n; The constants that calls push.\n";
    }
    for (std::uint32_t k : p.words) {
        out += numbered("__word_", k) + ": dw " + std::to_string(k) + "\n";
    }
    // The stack's floor leaves room for the arguments of the deepest call
    // before its callee checks, and for a trap's message.
    int arguments = 0;
    for (const function_type& t : m.types) {
        arguments = std::max(arguments, parameter_bytes(t));
    }
    out += "\n__image_end:\n";
    if (p.stack_known) {
        out += "__stack_bytes equ " + std::to_string(p.stack_bytes) + "\n";
    } else {
        // Checked at each call, the stack may be less than asked for where
        // the program leaves less of its segment, but no less than 4 KiB.
        out += "__stack_asked equ " + std::to_string(p.stack_bytes) + "\n";
        out += "__stack_room equ 0FFF0h - (__image_end - $$ + 100h)\n";
        out += "__stack_bytes equ (__stack_asked <= __stack_room) * __stack_asked + "
               "(__stack_asked > __stack_room) * (__stack_room & ~15)\n";
        out += "; Division by zero here if less than 4 KiB is left for the stack.\n";
        out += "__stack_fits equ 1 / (__stack_room >= 4096)\n";
    }
    out += "__stack_top equ ((__image_end - $$ + 100h + __stack_bytes + 15) >> 4) << 4\n";
    out += "__stack_floor equ __image_end - $$ + 100h + " + std::to_string(256 + arguments) + "\n";
    out += "__memory_paragraph equ __stack_top >> 4\n";
    out += "; Division by zero here if the code, the data and the stack pass 64 KiB.\n";
    out += "__fits equ 1 / (__stack_top <= 0FFF0h)\n";
    return out;
}

} // namespace wasm_to_8086
