// SPDX-License-Identifier: GPL-3.0-or-later
// A stream that a run writes its transcript to, read back as a string afterwards: a scratch
// file, because not every C library has memory streams (Windows' has none).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

class CaptureFile {
  public:
    CaptureFile() {
        // Tests of several processes share the folder: a random name each.
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("risen-capture-" + std::to_string(random()) + "-" + std::to_string(random()));
        file_ = std::fopen(path_.string().c_str(), "w+b");
        EXPECT_NE(file_, nullptr) << "cannot write " << path_;
    }
    ~CaptureFile() {
        if (file_) std::fclose(file_);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    FILE* stream() const { return file_; }

    // Everything written so far; the stream is closed.
    std::string text() {
        if (file_) std::fclose(file_);
        file_ = nullptr;
        std::ifstream in(path_, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

  private:
    std::filesystem::path path_;
    FILE* file_ = nullptr;
};
