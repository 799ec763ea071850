/*
 * Connects the shared core to the command line. Job threads call Post1124 and Post1125, which
 * store the request under m_csQueue and wake the main thread. Drain takes everything queued in one
 * step, rewrites the single stderr progress line and calls `flush` once however many 1124s came
 * in. Errors and URLs are written under m_csOut; an error first ends the progress line, and each
 * distinct text is printed only once.
 */
#include "cli/CliFrontEnd.h"

#include <algorithm>

#include "app/BrowserUrl.h"

CliFrontEnd::CliFrontEnd(std::ostream& out, std::ostream& progress)
    : m_out(out), m_progress(progress) {}

void CliFrontEnd::Post1124() {
    {
        std::lock_guard lock(m_csQueue);
        ++m_nFlushes;
    }
    m_cvQueue.notify_one();
}

// Only the latest text is kept; a newer 1125 overwrites one that Drain has not yet taken.
void CliFrontEnd::Post1125(const std::string& progressText) {
    {
        std::lock_guard lock(m_csQueue);
        m_bTextPosted = true;
        m_strPostedText = progressText;
    }
    m_cvQueue.notify_one();
}

void CliFrontEnd::AppendEvaluationRow(const std::string&) {
    ++m_nRowsFound;
}

void CliFrontEnd::ReportError(const std::string& text) {
    ++m_nErrors;
    EndProgressLine();
    std::lock_guard lock(m_csOut);
    if (std::find(m_shownErrors.begin(), m_shownErrors.end(), text) != m_shownErrors.end()) {
        return;
    }
    m_shownErrors.push_back(text);
    m_progress << "kestrova-cli: " << text << '\n' << std::flush;
}

void CliFrontEnd::OpenUrl(const std::string& url) {
    if (!IsBrowserUrl(url)) {
        return;  // only web pages are offered for opening
    }
    std::lock_guard lock(m_csOut);
    m_out << url << '\n' << std::flush;
}

void CliFrontEnd::Drain(std::chrono::milliseconds timeout, const std::function<void()>& flush) {
    int flushes = 0;
    bool textPosted = false;
    std::string text;
    {
        std::unique_lock lock(m_csQueue);
        // Returns early when a message arrives, and after `timeout` with nothing to do when none
        // does.
        m_cvQueue.wait_for(lock, timeout, [this] { return m_nFlushes > 0 || m_bTextPosted; });
        flushes = m_nFlushes;
        textPosted = m_bTextPosted;
        text = std::move(m_strPostedText);
        m_nFlushes = 0;
        m_bTextPosted = false;
        m_strPostedText.clear();
    }
    // Written before the flush, which may take a while on a large string stack.
    if (textPosted && (text != m_strShown || !m_bLineOpen)) {
        // Blanks wipe what is left of a longer text from before.
        const std::size_t wipe =
            m_strShown.size() > text.size() ? m_strShown.size() - text.size() : 0;
        m_progress << '\r' << text << std::string(wipe, ' ') << std::flush;
        m_strShown = text;
        m_bLineOpen = true;
    }
    if (flushes > 0 && flush) {
        flush();
    }
}

void CliFrontEnd::EndProgressLine() {
    if (m_bLineOpen) {
        m_progress << '\n' << std::flush;
        m_bLineOpen = false;
        m_strShown.clear();
    }
}
