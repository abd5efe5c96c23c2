// Loading a formatted note into the note panel: a note of about 50 KB of RTF (paragraphs of mixed
// fonts, sizes, colours, bold, italic and underline runs, bullet lists, tabs and line breaks) is
// read and shown in a QTextEdit, then laid out; and the way back, the field written as RTF. Best
// and median of 20 runs, each also as a multiple of reading the same RTF file and summing its bytes.

#include "richtext/RichText.h"
#include "views/notes/RichTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace qel;

namespace {

// Builds a note of random formatting in batches of 20 paragraphs until the written RTF reaches
// targetBytes. Each loop writes the whole text again to measure it, so the result can exceed the
// target by up to one batch.
std::string makeNote(std::size_t targetBytes) {
    const char* const fonts[] = {"Arial", "Times New Roman", "Courier New", "DejaVu Sans"};
    const char* const words[] = {"deliver", "the",   "quarterly", "report", "to",        "Ann",     "before",
                                 "Friday;", "check", "figures",   "and",    "caf\u00e9", "invoices"};
    rtf::TRichText text;
    unsigned seed = 7;
    // A fixed seed of 7 makes every run produce the same note. Each call advances a linear
    // congruential generator and returns bits 16 to 30, a value in 0..32767.
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    while (rtf::writeRtf(text).size() < targetBytes) {
        for (int batch = 0; batch < 20; ++batch) {
            rtf::TParagraph paragraph;
            // One of the enum's first four values, picked by next() % 4.
            paragraph.alignment = static_cast<rtf::EAlignment>(next() % 4);
            paragraph.bullet = next() % 3 == 0;
            const int runs = 2 + static_cast<int>(next() % 5);
            for (int r = 0; r < runs; ++r) {
                rtf::TRun run;
                run.format.font = fonts[next() % 4];
                // Half-points from 16 to 31, which is 8 to 15.5 points.
                run.format.halfPoints = 16 + static_cast<int>(next() % 16);
                run.format.bold = next() % 4 == 0;
                run.format.italic = next() % 5 == 0;
                run.format.underline = next() % 7 == 0;
                if (next() % 3 == 0)
                    run.format.color = rtf::TColor{static_cast<std::uint8_t>(next()), 0, 128};
                const int count = 3 + static_cast<int>(next() % 8);
                for (int w = 0; w < count; ++w) {
                    run.text += words[next() % 13];
                    // About 1 word in 17 is followed by a tab. Otherwise a second draw gives a
                    // line break about 1 time in 29, and a space for the rest.
                    run.text += next() % 17 == 0 ? "\t" : (next() % 29 == 0 ? "\n" : " ");
                }
                paragraph.runs.push_back(std::move(run));
            }
            text.paragraphs.push_back(std::move(paragraph));
        }
    }
    return rtf::writeRtf(text);
}

struct TFigure {
    double best;
    double median;
};

// Runs the step the given number of times and sorts the times. best is the smallest. median is the
// element at size / 2, which for 20 runs is index 10, the upper of the two middle values.
TFigure measure(int runs, const std::function<void()>& step) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2]};
}

} // namespace

int main(int argc, char** argv) {
    // Defaults to the offscreen platform so the bench runs without a display; a platform already
    // set in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const std::string rtf = makeNote(50 * 1024);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "qel-note-bench.rtf";
    // Written once; only the baseline reads it back, and it is removed after the last measurement.
    std::ofstream(file, std::ios::binary) << rtf;

    QTextEdit edit;
    // A fixed size and show() give the layout a width to break lines against.
    edit.resize(800, 300);
    edit.show();
    constexpr int kRuns = 20;
    // The baseline: reading the same file and summing its bytes.
    unsigned long sum = 0;
    // sum builds up over all runs and its last three digits are printed, so the byte loop has a
    // result that is used.
    const TFigure read = measure(kRuns, [&] {
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (unsigned char c : bytes)
            sum += c;
    });
    const TFigure load = measure(kRuns, [&] { loadRtf(*edit.document(), rtf); });
    // Each run reloads first, so this figure is load plus layout. Asking for documentSize makes
    // the layout finish its work.
    const TFigure layout = measure(kRuns, [&] {
        loadRtf(*edit.document(), rtf);
        (void)edit.document()->documentLayout()->documentSize();
    });
    // Writes the document as the layout runs last left it.
    const TFigure write = measure(kRuns, [&] { (void)rtfOf(*edit.document()); });
    std::filesystem::remove(file);

    // The block and character counts come from the document after its last load.
    std::printf("note: %zu bytes of RTF, %d paragraphs, %lld characters (checksum %lu)\n", rtf.size(),
                edit.document()->blockCount(), static_cast<long long>(edit.document()->characterCount()),
                sum % 1000);
    std::printf("%-28s %10s %10s %14s\n", "step", "best ms", "median ms", "x file read");
    const auto row = [&](const char* name, const TFigure& f) {
        std::printf("%-28s %10.2f %10.2f %14.1f\n", name, f.best, f.median,
                    f.median / std::max(read.median, 1e-6));
    };
    row("read file + sum bytes", read);
    row("load into QTextEdit", load);
    row("load + lay out", layout);
    row("write field as RTF", write);
    return 0;
}
