// SPDX-License-Identifier: MIT
// Puts the page's own script and style into index.html (web/gather.cmake):
// a first visit then asks the host for the page and the machine, and for no
// module or style sheet after the page, each a round trip more on a phone's
// network. The sources stay small ES modules, which the tests import; here
// each becomes a function of its own in one module, run once in the order of
// its imports, its exports the names it returns and its imports the names it
// takes from the modules before it. Whole-line comments are left out. The
// page's policy allows each inline part by its SHA-256, and nothing else
// inline.
//
//   node tools/inline_page.mjs SOURCE PAGE
//
// SOURCE is the folder of the page's sources (web/); PAGE the page, whose
// @PAGE_MODULE@ (main.js and its imports), @FIRST_MODULE@ (dos_first.js and
// its), @LOAD_FAILURES@ and @STYLE@ become the inline parts and
// whose @SCRIPT_HASHES@ and @STYLE_HASHES@ in its policy their SHA-256, in
// place.
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const fail = (message) => {
    throw new Error(`inline_page.mjs: ${message}`);
};

// A script's lines without the lines that are comments alone, and a style
// sheet without its comments.
const without_comments = (text) => text.split("\n").filter((line) => !/^\s*\/\//.test(line)).join("\n");
const without_style_comments = (text) => text.replace(/\/\*[\s\S]*?\*\/\n?/g, "");

// The modules `entry` needs, each before those that import it.
function in_import_order(source, entry) {
    const order = [];
    const visiting = new Set();
    const visit = (name) => {
        if (order.includes(name)) {
            return;
        }
        if (visiting.has(name)) {
            fail(`the modules import each other in a circle through ${name}`);
        }
        visiting.add(name);
        const file = path.join(source, name);
        if (!fs.existsSync(file)) {
            fail(`${name} is imported but is not a module of the page`);
        }
        const text = fs.readFileSync(file, "utf8");
        for (const [, imported] of text.matchAll(/^import \{[^}]*\} from "\.\/([^"]+)";$/gm)) {
            visit(imported);
        }
        visiting.delete(name);
        order.push(name);
    };
    visit(entry);
    return order;
}

const scope_of = (name) => `module_${path.basename(name, ".js")}`;

// One module of the page as a function run once: what it imports taken from
// the modules before it, what it exports returned.
function as_function(name, text) {
    const exported = [];
    let body = text.replace(/^import \{([^}]*)\} from "\.\/([^"]+)";$/gm, (_, names, from) =>
        `const {${names.replace(/\bas\b/g, ":")}} = ${scope_of(from)};`);
    body = body.replace(/^export (async function|function|const|let|class) ([A-Za-z_$][\w$]*)/gm, (_, kind, id) => {
        exported.push(id);
        return `${kind} ${id}`;
    });
    if (/^\s*(import|export)\b/m.test(body)) {
        fail(`${name} has an import or an export of a form the page's module does not take`);
    }
    return `const ${scope_of(name)} = (() => {\n${without_comments(body).trim()}\nreturn { ${exported.join(", ")} };\n})();`;
}

export function page_module(source, entry = "main.js") {
    return `\n${in_import_order(source, entry).map((name) =>
        as_function(name, fs.readFileSync(path.join(source, name), "utf8"))).join("\n")}\n`;
}

const policy_hash = (text) => `'sha256-${crypto.createHash("sha256").update(text, "utf8").digest("base64")}'`;

// `page` with its inline parts from `source`.
export function inline_parts(source, page) {
    const script = page_module(source);
    const first = page_module(source, "dos_first.js");
    const failures = `\n${without_comments(fs.readFileSync(path.join(source, "load_failures.js"), "utf8")).trim()}\n`;
    const style = `\n${without_style_comments(fs.readFileSync(path.join(source, "style.css"), "utf8")).trim()}\n`;
    for (const [name, text, end] of [["the module", script, "</script"], ["the first module", first, "</script"],
                                     ["load_failures.js", failures, "</script"],
                                     ["style.css", style, "</style"]]) {
        if (text.toLowerCase().includes(end) || text.includes("<!--")) {
            fail(`${name} holds ${end} or <!--, which would end it in the page`);
        }
    }
    const parts = { "@PAGE_MODULE@": script, "@FIRST_MODULE@": first, "@LOAD_FAILURES@": failures, "@STYLE@": style,
                    "@SCRIPT_HASHES@": `${policy_hash(failures)} ${policy_hash(first)} ${policy_hash(script)}`,
                    "@STYLE_HASHES@": policy_hash(style) };
    for (const placeholder of Object.keys(parts)) {
        if (!page.includes(placeholder)) {
            fail(`the page has no ${placeholder}`);
        }
    }
    // All in one pass, so that no part's text is taken for a placeholder.
    return page.replace(/@(PAGE_MODULE|FIRST_MODULE|LOAD_FAILURES|STYLE|SCRIPT_HASHES|STYLE_HASHES)@/g, (placeholder) =>
        parts[placeholder]);
}

// Run as a command, also through a link to the tools' folder.
if (process.argv[1] && fs.realpathSync(process.argv[1]) === fileURLToPath(import.meta.url)) {
    const [source, page] = process.argv.slice(2);
    fs.writeFileSync(page, inline_parts(source, fs.readFileSync(page, "utf8")));
}
