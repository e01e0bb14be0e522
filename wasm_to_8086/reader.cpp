// SPDX-License-Identifier: MIT
#include "wasm_to_8086/reader.h"

#include <cstdio>

namespace wasm_to_8086 {

void fail(cursor& c, const std::string& what) {
    if (!failed(*c.error)) {
        char where[32];
        (void)std::snprintf(where, sizeof where, " (at byte %zu)", c.pos);
        c.error->message = what + where;
    }
    c.pos = c.end;
}

bool at_end(const cursor& c) {
    return c.pos >= c.end;
}

std::uint8_t read_byte(cursor& c) {
    if (c.pos >= c.end) {
        fail(c, "unexpected end of the module");
        return 0;
    }
    return (*c.bytes)[c.pos++];
}

namespace {

// LEB128 of at most `bits` bits, unsigned or signed; too long or too big fails.
std::uint64_t read_leb(cursor& c, unsigned bits, bool is_signed) {
    std::uint64_t value = 0;
    unsigned shift = 0;
    std::uint8_t byte = 0;
    do {
        if (shift >= bits + 7 || failed(*c.error)) {
            fail(c, "integer too long");
            return 0;
        }
        byte = read_byte(c);
        if (shift < 64) {
            value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        }
        shift += 7;
    } while ((byte & 0x80) != 0 && !failed(*c.error));
    if (shift > bits) {
        // The unused bits of the last byte must be copies of the sign (or 0).
        const unsigned used = bits - (shift - 7);
        const unsigned value_bits = byte & 0x7FU;
        const unsigned rest = value_bits >> used;
        const unsigned all = 0x7FU >> used;
        const bool negative = is_signed && ((value_bits >> (used - 1)) & 1U) != 0;
        if (rest != (negative ? all : 0U)) {
            fail(c, "integer too large");
            return 0;
        }
    }
    if (is_signed && shift < 64 && (byte & 0x40) != 0) {
        value |= ~std::uint64_t{0} << shift;
    }
    if (bits < 64) {
        value &= (std::uint64_t{1} << bits) - 1;
    }
    return value;
}

} // namespace

std::uint32_t read_u32(cursor& c) {
    return static_cast<std::uint32_t>(read_leb(c, 32, false));
}

std::int32_t read_s32(cursor& c) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(read_leb(c, 32, true)));
}

std::int64_t read_s64(cursor& c) {
    return static_cast<std::int64_t>(read_leb(c, 64, true));
}

namespace {

std::string read_name(cursor& c) {
    const std::uint32_t size = read_u32(c);
    if (size > c.end - c.pos) {
        fail(c, "name runs past its section");
        return {};
    }
    std::string name(c.bytes->begin() + static_cast<std::ptrdiff_t>(c.pos),
                     c.bytes->begin() + static_cast<std::ptrdiff_t>(c.pos + size));
    c.pos += size;
    return name;
}

bool read_value_type(cursor& c, value_type& type) {
    const std::uint8_t byte = read_byte(c);
    switch (byte) {
    case 0x7F:
    case 0x7E:
        type = static_cast<value_type>(byte);
        return true;
    case 0x7D:
    case 0x7C:
        fail(c, "floating point is not translated (a value of type f32 or f64)");
        return false;
    case 0x7B:
        fail(c, "vectors are not translated (a value of type v128)");
        return false;
    default:
        fail(c, "unknown value type");
        return false;
    }
}

void read_limits(cursor& c, std::uint32_t& minimum) {
    const std::uint8_t flags = read_byte(c);
    if (flags > 1) {
        fail(c, flags == 3 || flags == 2 ? "shared memory is not translated" : "bad limits");
        return;
    }
    minimum = read_u32(c);
    if (flags == 1 && read_u32(c) < minimum) {
        fail(c, "limits' maximum below their minimum");
    }
}

void read_types(cursor& c, module& m) {
    const std::uint32_t count = read_u32(c);
    for (std::uint32_t i = 0; i < count && !failed(*c.error); ++i) {
        if (read_byte(c) != 0x60) {
            fail(c, "a type that is not a function type");
            return;
        }
        function_type type;
        for (int part = 0; part < 2; ++part) {
            auto& list = part == 0 ? type.params : type.results;
            const std::uint32_t n = read_u32(c);
            for (std::uint32_t k = 0; k < n && !failed(*c.error); ++k) {
                value_type t{};
                if (read_value_type(c, t)) {
                    list.push_back(t);
                }
            }
        }
        if (type.results.size() > 1) {
            fail(c, "type " + std::to_string(i) + ": more than one result is not translated");
        }
        m.types.push_back(type);
    }
}

std::uint32_t read_type_index(cursor& c, const module& m) {
    const std::uint32_t index = read_u32(c);
    if (index >= m.types.size()) {
        fail(c, "type index " + std::to_string(index) + " out of range");
    }
    return index;
}

void read_imports(cursor& c, module& m) {
    const std::uint32_t count = read_u32(c);
    for (std::uint32_t i = 0; i < count && !failed(*c.error); ++i) {
        import_function import;
        import.module = read_name(c);
        import.name = read_name(c);
        const std::uint8_t kind = read_byte(c);
        if (kind != 0) {
            static const char* const kinds[] = {"function", "table", "memory", "global", "tag"};
            fail(c, "import " + import.module + "." + import.name + ": an imported " +
                        (kind < 5 ? kinds[kind] : "thing") +
                        " is not translated, only the DOS services' functions");
            return;
        }
        import.type = read_type_index(c, m);
        m.imports.push_back(import);
    }
}

void read_function_types(cursor& c, module& m) {
    const std::uint32_t count = read_u32(c);
    for (std::uint32_t i = 0; i < count && !failed(*c.error); ++i) {
        function_body f;
        f.type = read_type_index(c, m);
        m.functions.push_back(f);
    }
}

void read_table(cursor& c, module& m) {
    const std::uint32_t count = read_u32(c);
    if (count > 1 || m.has_table) {
        fail(c, "more than one table is not translated");
        return;
    }
    if (count == 1) {
        if (read_byte(c) != 0x70) {
            fail(c, "a table of other than function references is not translated");
            return;
        }
        std::uint32_t size = 0;
        read_limits(c, size);
        if (size > 16384) {
            fail(c, "a table of " + std::to_string(size) + " elements does not fit");
            return;
        }
        m.has_table = true;
        m.table.assign(size, no_function);
    }
}

void read_memory(cursor& c, module& m) {
    const std::uint32_t count = read_u32(c);
    if (count > 1 || m.has_memory) {
        fail(c, "more than one memory is not translated");
        return;
    }
    if (count == 1) {
        read_limits(c, m.memory_pages);
        if (m.memory_pages > 1) {
            fail(c, "a memory of " + std::to_string(m.memory_pages) +
                        " pages does not fit: at most one page of 64 KiB");
            return;
        }
        m.has_memory = true;
    }
}

// A constant expression: i32.const or i64.const of the given type, then end.
std::uint64_t read_constant(cursor& c, value_type type, const char* what) {
    const std::uint8_t op = read_byte(c);
    std::uint64_t value = 0;
    if (op == 0x41 && type == value_type::i32) {
        value = static_cast<std::uint32_t>(read_s32(c));
    } else if (op == 0x42 && type == value_type::i64) {
        value = static_cast<std::uint64_t>(read_s64(c));
    } else {
        fail(c, std::string(what) + ": only a constant of its type is translated as its value");
        return 0;
    }
    if (read_byte(c) != 0x0B) {
        fail(c, std::string(what) + ": a constant expression of more than one instruction");
    }
    return value;
}

void read_globals(cursor& c, module& m) {
    const std::uint32_t count = read_u32(c);
    for (std::uint32_t i = 0; i < count && !failed(*c.error); ++i) {
        global g;
        if (!read_value_type(c, g.type)) {
            return;
        }
        const std::uint8_t mut = read_byte(c);
        if (mut > 1) {
            fail(c, "bad global mutability");
            return;
        }
        g.is_mutable = mut == 1;
        g.init = read_constant(c, g.type, ("global " + std::to_string(i)).c_str());
        m.globals.push_back(g);
    }
}

void read_exports(cursor& c, module& m) {
    const std::uint32_t count = read_u32(c);
    for (std::uint32_t i = 0; i < count && !failed(*c.error); ++i) {
        const std::string name = read_name(c);
        const std::uint8_t kind = read_byte(c);
        const std::uint32_t index = read_u32(c);
        if (kind == 0 && index >= function_count(m)) {
            fail(c, "export " + name + ": function index out of range");
            return;
        }
        if (kind == 0 && name == "_start") {
            m.entry = index;
        }
    }
}

void read_elements(cursor& c, module& m) {
    const std::uint32_t count = read_u32(c);
    for (std::uint32_t i = 0; i < count && !failed(*c.error); ++i) {
        const std::uint32_t flags = read_u32(c);
        if (flags != 0) {
            fail(c, "element segment " + std::to_string(i) +
                        ": only an active segment of function indices for table 0 is translated");
            return;
        }
        const auto offset = static_cast<std::uint32_t>(
            read_constant(c, value_type::i32, ("element segment " + std::to_string(i)).c_str()));
        const std::uint32_t n = read_u32(c);
        if (!m.has_table || offset > m.table.size() || n > m.table.size() - offset) {
            fail(c, "element segment " + std::to_string(i) + " does not fit in the table");
            return;
        }
        for (std::uint32_t k = 0; k < n && !failed(*c.error); ++k) {
            const std::uint32_t index = read_u32(c);
            if (index >= function_count(m)) {
                fail(c, "element segment " + std::to_string(i) + ": function index out of range");
                return;
            }
            m.table[offset + k] = index;
        }
    }
}

void read_code(cursor& c, module& m) {
    const std::uint32_t count = read_u32(c);
    if (count != m.functions.size()) {
        fail(c, "the code section's count differs from the function section's");
        return;
    }
    for (std::uint32_t i = 0; i < count && !failed(*c.error); ++i) {
        const std::uint32_t size = read_u32(c);
        if (size > c.end - c.pos || size == 0) {
            fail(c, "function body runs past its section");
            return;
        }
        cursor body = c;
        body.end = c.pos + size;
        function_body& f = m.functions[i];
        const std::uint32_t groups = read_u32(body);
        std::uint64_t total =
            type_of_function(m, static_cast<std::uint32_t>(m.imports.size() + i)).params.size();
        for (std::uint32_t g = 0; g < groups && !failed(*c.error); ++g) {
            const std::uint32_t n = read_u32(body);
            value_type t{};
            if (!read_value_type(body, t)) {
                break;
            }
            total += n;
            if (total > 4096) {
                fail(body,
                     "function " + std::to_string(m.imports.size() + i) + ": too many locals");
                break;
            }
            f.locals.insert(f.locals.end(), n, t);
        }
        if (failed(*c.error)) {
            c.pos = c.end;
            return;
        }
        f.code_begin = body.pos;
        f.code_end = body.end;
        if ((*c.bytes)[body.end - 1] != 0x0B) {
            fail(body, "function body does not end with end");
            c.pos = c.end;
            return;
        }
        c.pos = body.end;
    }
}

void read_data(cursor& c, module& m) {
    const std::uint32_t count = read_u32(c);
    for (std::uint32_t i = 0; i < count && !failed(*c.error); ++i) {
        const std::string what = "data segment " + std::to_string(i);
        const std::uint32_t flags = read_u32(c);
        if (flags != 0) {
            fail(c, what + ": only an active segment for memory 0 is translated");
            return;
        }
        data_segment d;
        d.offset = static_cast<std::uint32_t>(read_constant(c, value_type::i32, what.c_str()));
        d.size = read_u32(c);
        d.begin = c.pos;
        if (d.size > c.end - c.pos) {
            fail(c, what + " runs past its section");
            return;
        }
        c.pos += d.size;
        const std::uint64_t memory_size = std::uint64_t{m.memory_pages} * 65536;
        if (!m.has_memory || std::uint64_t{d.offset} + d.size > memory_size) {
            fail(c, what + " does not fit in the memory");
            return;
        }
        m.data.push_back(d);
    }
}

// The "name" custom section's function names; anything else in it is skipped.
void read_names(cursor& c, module& m) {
    while (!at_end(c) && !failed(*c.error)) {
        const std::uint8_t id = read_byte(c);
        const std::uint32_t size = read_u32(c);
        if (size > c.end - c.pos) {
            fail(c, "name subsection runs past its section");
            return;
        }
        cursor part = c;
        part.end = c.pos + size;
        c.pos += size;
        if (id != 1) {
            continue;
        }
        const std::uint32_t count = read_u32(part);
        for (std::uint32_t i = 0; i < count && !failed(*c.error); ++i) {
            const std::uint32_t index = read_u32(part);
            std::string name = read_name(part);
            if (index < m.names.size()) {
                m.names[index] = name;
            }
        }
    }
}

} // namespace

bool read_module(const std::vector<std::uint8_t>& bytes, module& m, diagnostic& error) {
    m = module{};
    m.bytes = bytes;
    cursor c{&m.bytes, 0, m.bytes.size(), &error};
    static const std::uint8_t header[8] = {0x00, 0x61, 0x73, 0x6D, 0x01, 0x00, 0x00, 0x00};
    for (std::uint8_t expected : header) {
        if (read_byte(c) != expected) {
            fail(c, "not a wasm module of version 1");
            return false;
        }
    }
    // The sections in their order; custom sections anywhere.
    static const int order[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 10, 11};
    int last = 0;
    bool seen_code = false;
    cursor name_section{};
    while (!at_end(c) && !failed(error)) {
        const std::uint8_t id = read_byte(c);
        const std::uint32_t size = read_u32(c);
        if (failed(error)) {
            break;
        }
        if (size > c.end - c.pos) {
            fail(c, "section " + std::to_string(id) + " runs past the module");
            break;
        }
        cursor s = c;
        s.end = c.pos + size;
        c.pos += size;
        if (id > 13 || id == 13) {
            fail(s, "unknown section " + std::to_string(id));
            break;
        }
        if (id != 0) {
            int rank = 0;
            while (order[rank] != id) {
                ++rank;
            }
            if (rank <= last && last != 0) {
                fail(s, "section " + std::to_string(id) + " out of order or repeated");
                break;
            }
            last = rank;
        }
        switch (id) {
        case 0:
            if (read_name(s) == "name") {
                name_section = s;
            }
            s.pos = s.end;
            break;
        case 1:
            read_types(s, m);
            break;
        case 2:
            read_imports(s, m);
            break;
        case 3:
            read_function_types(s, m);
            break;
        case 4:
            read_table(s, m);
            break;
        case 5:
            read_memory(s, m);
            break;
        case 6:
            read_globals(s, m);
            break;
        case 7:
            read_exports(s, m);
            break;
        case 8:
            m.start = read_u32(s);
            if (m.start >= function_count(m)) {
                fail(s, "start function index out of range");
            }
            break;
        case 9:
            read_elements(s, m);
            break;
        case 10:
            read_code(s, m);
            seen_code = true;
            break;
        case 11:
            read_data(s, m);
            break;
        case 12:
            (void)read_u32(s);
            break;
        default:
            break;
        }
        if (!failed(error) && s.pos != s.end) {
            fail(s, "section " + std::to_string(id) + " has bytes left over");
        }
    }
    if (failed(error)) {
        return false;
    }
    if (!seen_code && !m.functions.empty()) {
        fail(c, "functions without a code section");
        return false;
    }
    m.names.resize(function_count(m));
    for (std::uint32_t i = 0; i < m.imports.size(); ++i) {
        m.names[i] = m.imports[i].module + "." + m.imports[i].name;
    }
    if (name_section.bytes != nullptr) {
        read_names(name_section, m);
        if (failed(error)) {
            return false;
        }
    }
    for (std::uint32_t i = 0; i < m.names.size(); ++i) {
        if (m.names[i].empty()) {
            m.names[i] = "function " + std::to_string(i);
        }
    }
    if (m.entry == no_function) {
        fail(c, "no exported function _start");
        return false;
    }
    const function_type& entry = type_of_function(m, m.entry);
    if (!entry.params.empty() || (!entry.results.empty() && entry.results[0] != value_type::i32)) {
        fail(c, "_start must take nothing and give an i32 or nothing");
        return false;
    }
    if (m.start != no_function && (!type_of_function(m, m.start).params.empty() ||
                                   !type_of_function(m, m.start).results.empty())) {
        fail(c, "the start function must take and give nothing");
        return false;
    }
    return true;
}

} // namespace wasm_to_8086
