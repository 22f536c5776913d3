// Test fixture of the shell suites: a fresh store, the headless kit, an empty entry
// table and a temporary working folder for the files the shell opens by name.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "shell/dispatcher.h"

namespace shell_test {

namespace fs = std::filesystem;

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_dir_ = fs::current_path();
        std::string tmpl = (fs::temp_directory_path() / "shell_test_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        fs::current_path(dir_);
        detdata::reset_store();
        plotkit::headless::reset();
        plotkit::headless::use(1280, 905);
        shell::clear_figures();
    }
    void TearDown() override {
        fs::current_path(old_dir_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
        plotkit::headless::reset();
    }

    // Opens the screen output as start-up does (without the settings file).
    static void open_screen() {
        plotkit::metafl("XWIN");
        plotkit::setpag("DA4L");
        plotkit::scrmod("REVERS");
        plotkit::disini();
        plotkit::height(25);
    }

    static void write_file(const std::string& name, const std::vector<std::string>& lines) {
        std::ofstream out(name, std::ios::binary);
        for (const auto& l : lines) out << l << '\n';
    }

    static void click(int x, int y, int code = 5) { plotkit::headless::push_event(x, y, code); }

    // Texts drawn on the current page, in order.
    static std::vector<std::string> texts() {
        std::vector<std::string> t;
        for (const auto& p : plotkit::headless::display_list())
            if (p.kind == plotkit::Kind::Text) t.push_back(p.text);
        return t;
    }
    static bool drawn(const std::string& text) {
        for (const auto& t : texts())
            if (t == text) return true;
        return false;
    }
    static const plotkit::Primitive* find_text(const std::string& text) {
        for (const auto& p : plotkit::headless::display_list())
            if (p.kind == plotkit::Kind::Text && p.text == text) return &p;
        return nullptr;
    }

    fs::path dir_;
    fs::path old_dir_;
};

}  // namespace shell_test
