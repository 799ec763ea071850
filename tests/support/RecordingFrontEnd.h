/*
 * Implements the front-end callbacks by recording them. Counters and the last progress value are
 * atomics, and each list of strings is appended under the one mutex. Tests read errors, retries
 * and appended rows as copies taken under that mutex. The other lists and counters are public
 * fields.
 */
#pragma once
// A front end for tests: records every call the core makes, from any thread.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "app/FrontEnd.h"

class RecordingFrontEnd : public FrontEnd {
  public:
    // Only counts the request; nothing here does the flush itself.
    void Post1124() override { ++flushRequests; }
    void Post1125(const std::string& text) override {
        std::lock_guard lock(mutex);
        progressTexts.push_back(text);
    }
    void AppendEvaluationRow(const std::string& domain) override {
        std::lock_guard lock(mutex);
        appendedRows.push_back(domain);
    }
    // Only the latest percent is kept.
    void SetProgressBar(int percent) override { progressBar = percent; }
    void ReloadGrids() override { ++reloads; }
    void Beep() override { ++beeps; }
    void OpenUrl(const std::string& url) override {
        std::lock_guard lock(mutex);
        openedUrls.push_back(url);
    }

    void ReportError(const std::string& text) override {
        std::lock_guard lock(mutex);
        errors.push_back(text);
    }
    void ReportRetry(const std::string& text) override {
        std::lock_guard lock(mutex);
        retries.push_back(text);
    }
    // A copy, so a test can look at it while job threads keep appending.
    std::vector<std::string> Errors() {
        std::lock_guard lock(mutex);
        return errors;
    }
    std::vector<std::string> Retries() {
        std::lock_guard lock(mutex);
        return retries;
    }

    std::vector<std::string> Rows() {
        std::lock_guard lock(mutex);
        return appendedRows;
    }

    std::mutex mutex;
    std::atomic<int> flushRequests{0};
    std::atomic<int> progressBar{0};
    std::atomic<int> reloads{0};
    std::atomic<int> beeps{0};
    std::vector<std::string> progressTexts;
    std::vector<std::string> appendedRows;
    std::vector<std::string> openedUrls;
    std::vector<std::string> errors;
    std::vector<std::string> retries;
};
