/*
 * Stores the captions and the progress bar it is given and draws them as one line on stderr that
 * is rewritten in place. A message first wipes that line, and the next draw puts it back. The stop
 * flag is only looked at in yield, so a run has to yield regularly to be stopped.
 */
#include "app/terminal_view.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "platform/codepage.h"
#include "platform/line_breaks.h"
#include "ui/main/go_button.h"
#include "ui/session.h"

namespace qm {
namespace {

int64_t steadyMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TerminalView::TerminalView(bool stderrIsTerminal, const std::atomic<int>& stopSignal)
    : terminal_(stderrIsTerminal), stop_(stopSignal) {}

std::string TerminalView::shown(const std::string& text) const {
    if (!terminal_) return text;
    std::string out = displayText(text);
    // An escape byte (0x1B) becomes '?', so a file name can't steer the terminal. The cast keeps
    // bytes from 0x80 up from counting as negative, and so as control characters.
    for (char& c : out)
        if ((uint8_t(c) < 0x20 && c != '\n' && c != '\t') || c == 0x7F) c = '?';
    return out;
}

void TerminalView::setLabel(Label label, const std::string& caption) {
    labels_[label] = caption;
    if (label == Label::Files) drawProgress(false);
}

void TerminalView::showProgress(const ProgressBar& bar) {
    bar_ = bar;
    drawProgress(false);
}

Answer TerminalView::ask(const std::string& text, Buttons buttons, Icon) {
    // Nobody answers on this front: the box's default.
    notice(text);
    return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
}

void TerminalView::notice(const std::string& text) {
    clearProgress();
    // Written whole: a path from a settings file may hold a NUL byte, and the
    // text after it is the part that says what went wrong.
    const std::string line = shown(replaceCrLf(text, "\n")) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void TerminalView::yield() {
    // The flag stays raised, so Beeindigd is what keeps later yields from pressing Exit again.
    if (stop_.load() != 0 && session_ != nullptr && !session_->Beeindigd) cmdExit_Click(*session_);
}

void TerminalView::yieldFor(int millis) {
    // Sleeps 50 ms at most, so that a stop is noticed soon: yieldFor(1000) returns after about 50.
    if (millis > 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(millis, 50)));
    yield();
}

void TerminalView::closeWindows() {
    clearProgress();
}

const std::string& TerminalView::label(Label l) const {
    // Static, because the reference returned for an unset label must outlive the call.
    static const std::string empty;
    auto it = labels_.find(l);
    return it == labels_.end() ? empty : it->second;
}

std::string TerminalView::statistics() const {
    std::string out;
    for (Label l : {Label::TotalFiles, Label::Percentage, Label::Tijd}) {
        const std::string text = replaceCrLf(label(l), "\n");
        if (!text.empty()) out += text + "\n";
    }
    return out;
}

void TerminalView::drawProgress(bool force) {
    if (!terminal_) return;
    const int64_t now = steadyMillis();
    // A draw within 100 ms of the last is dropped; its values are stored already and appear with
    // the next one.
    if (!force && now - lastDraw_ < 100) return;
    lastDraw_ = now;
    // An empty range shows 0% instead of dividing by zero; min 0, max 200 and value 50 show 25%.
    const int64_t span = bar_.max - bar_.min;
    const int pct = span > 0 ? int((bar_.value - bar_.min) * 100 / span) : 0;
    std::string files = "0";
    std::string hits = "0";
    if (session_ != nullptr && session_->run) {
        const Run& r = *session_->run;
        files = std::to_string(r.N_Files_Done.value() + r.N_Files_Skipped.value());
        hits = std::to_string(r.N_Hits.value());
    }
    std::string line = std::to_string(pct) + "%  files " + files + "  hits " + hits + "  " +
                       shown(label(Label::Files));
    // The cut at 97 bytes can split a UTF-8 character, so the text goes through displayText once
    // more.
    if (line.size() > 100) line = displayText(line.substr(0, 97)) + "...";
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
    lineShown_ = true;
}

void TerminalView::clearProgress() {
    // Only drawProgress sets lineShown_, and only on a terminal, so a file or pipe gets no escape
    // codes from here.
    if (!lineShown_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    lineShown_ = false;
}

}  // namespace qm
