// `render-pdf` and `render-preview`: the engine's two entries as the host calls them, from files.
//   render-pdf --document D --style S --resources R [--bundle B] --out FILE
//     writes the PDF and prints the warnings as a JSON array; exit 1 with the error text on failure.
//   render-preview --document D --style S --resources R [--bundle B] --ppi N [--pages 1,2,...] --dir DIR
//     prints one page message a line, then the result as the host returns it:
//     [pageCount, [names], {sheet}]. With --repeat N the same preview is made N times in one process and
//     each run's time to its first page and to its end goes to stderr, so a warm engine can be timed.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "book/files.hh"
#include "json/quote.hh"
#include "tool.h"
#include "typeset/book.h"

namespace {

// JSON has no infinity and no NaN: such a number is written as null, never as "inf" or "nan".
std::string number(double v) {
    if (!std::isfinite(v)) return "null";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : "null";
}

struct Options {
    std::map<std::string, std::string> values;
    std::optional<std::string> get(const std::string& key) const {
        auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    }
};

std::optional<Options> parse_options(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i].rfind("--", 0) != 0) return std::nullopt;
        o.values[args[i].substr(2)] = args[i + 1];
    }
    if (args.size() % 2) return std::nullopt;
    return o;
}

struct Inputs {
    std::string document, style, resources;
    std::optional<std::filesystem::path> bundle;
};

std::optional<Inputs> read_inputs(const Options& o) {
    auto d = o.get("document"), s = o.get("style"), r = o.get("resources");
    if (!d || !s || !r) {
        std::fprintf(stderr, "--document, --style and --resources are required\n");
        return std::nullopt;
    }
    Inputs in;
    auto dt = typeset::read_text_file(*d), st = typeset::read_text_file(*s);
    if (!dt || !st) {
        std::fprintf(stderr, "cannot read %s\n", (!dt ? *d : *s).c_str());
        return std::nullopt;
    }
    in.document = std::move(*dt);
    in.style = std::move(*st);
    in.resources = *r;
    if (auto b = o.get("bundle")) in.bundle = *b;
    return in;
}

int render_pdf_cmd(const std::vector<std::string>& args) {
    auto o = parse_options(args);
    if (!o || !o->get("out")) {
        std::fprintf(stderr, "usage: typeset-tool render-pdf --document D --style S --resources R [--bundle B] --out FILE\n");
        return 2;
    }
    auto in = read_inputs(*o);
    if (!in) return 2;
    std::vector<std::string> warnings;
    auto pdf = typeset::render_pdf(std::move(in->document), in->style, in->resources, in->bundle, warnings);
    if (!pdf) {
        std::printf("%s\n", pdf.error().c_str());
        return 1;
    }
    std::ofstream out(*o->get("out"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(pdf->data()), std::streamsize(pdf->size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", o->get("out")->c_str());
        return 1;
    }
    std::string list = "[";
    for (std::size_t i = 0; i < warnings.size(); ++i) list += (i ? "," : "") + typeset::json::quoted(warnings[i]);
    std::printf("%s]\n", list.c_str());
    return 0;
}

int render_preview_cmd(const std::vector<std::string>& args) {
    auto o = parse_options(args);
    if (!o || !o->get("dir") || !o->get("ppi")) {
        std::fprintf(stderr,
                     "usage: typeset-tool render-preview --document D --style S --resources R [--bundle B] --ppi N "
                     "[--pages 1,2,...] --dir DIR [--repeat N]\n");
        return 2;
    }
    auto in = read_inputs(*o);
    if (!in) return 2;
    const double ppi = std::strtod(o->get("ppi")->c_str(), nullptr);
    std::vector<std::uint64_t> wanted;
    if (auto pages = o->get("pages")) {
        std::stringstream ss(*pages);
        for (std::string item; std::getline(ss, item, ',');)
            if (!item.empty()) wanted.push_back(std::strtoull(item.c_str(), nullptr, 10));
    }
    const long runs = std::max(1L, std::strtol(o->get("repeat").value_or("1").c_str(), nullptr, 10));
    using Clock = std::chrono::steady_clock;
    auto ms_since = [](Clock::time_point t0) {
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    typeset::Result<typeset::PreviewResult> result = typeset::Error{"no run"};
    for (long run = 1; run <= runs; ++run) {
        const bool last = run == runs;
        const Clock::time_point t0 = Clock::now();
        double first = -1;
        // The last run takes the text over, so the engine can let it go once read.
        std::string document = last ? std::move(in->document) : in->document;
        result = typeset::render_preview(
            std::move(document), in->style, in->resources, in->bundle, ppi, wanted, *o->get("dir"),
            [&](std::uint64_t count, std::uint64_t page, const std::string& name) {
                if (first < 0) first = ms_since(t0);
                if (!last) return;
                std::printf("{\"count\":%llu,\"page\":%llu,\"name\":%s}\n", static_cast<unsigned long long>(count),
                            static_cast<unsigned long long>(page), typeset::json::quoted(name).c_str());
                std::fflush(stdout);
            });
        if (runs > 1) std::fprintf(stderr, "run %ld: first page %.1f ms, end %.1f ms\n", run, first, ms_since(t0));
        if (!result) break;
    }
    if (!result) {
        std::printf("%s\n", result.error().c_str());
        return 1;
    }
    std::string names = "[";
    for (std::size_t i = 0; i < result->names.size(); ++i) names += (i ? "," : "") + typeset::json::quoted(result->names[i]);
    names += "]";
    const typeset::Sheet& s = result->sheet;
    std::printf("[%llu,%s,{\"width\":%s,\"height\":%s,\"trimWidth\":%s,\"trimHeight\":%s,\"inside\":%s,"
                "\"outside\":%s,\"top\":%s,\"bottom\":%s,\"safeGutter\":%s,\"safeEdge\":%s}]\n",
                static_cast<unsigned long long>(result->page_count), names.c_str(), number(s.width).c_str(),
                number(s.height).c_str(), number(s.trim_width).c_str(), number(s.trim_height).c_str(),
                number(s.inside).c_str(), number(s.outside).c_str(), number(s.top).c_str(), number(s.bottom).c_str(),
                number(s.safe_gutter).c_str(), number(s.safe_edge).c_str());
    return 0;
}

tool::Register pdf_reg("render-pdf",
                       "render-pdf --document D --style S --resources R [--bundle B] --out FILE   the book as PDF",
                       render_pdf_cmd);
tool::Register preview_reg("render-preview",
                           "render-preview --document D --style S --resources R [--bundle B] --ppi N [--pages 1,2] "
                           "--dir DIR [--repeat N]   pages as PNG",
                           render_preview_cmd);

}  // namespace
