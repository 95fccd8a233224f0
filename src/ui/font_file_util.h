// The fonts of the current language: one font movie and one font translation table.
#pragma once

#include <string>

#include "ui/loaded_resource.h"

namespace Prelk::Game {

class FontFileUtil4GFx {
public:
    // Starts loading both files.
    static void LoadFonts(const std::string& moviePath, const std::string& tablePath) {
        State& s = state();
        s.moviePath = moviePath;
        s.tablePath = tablePath;
        s.files.Load();
    }
    static void Poll() { state().files.Poll(); }
    static void Hold(bool held) { state().files.Hold(held); }
    static bool IsLoaded() { return state().files.IsLoaded(); }
    static void Clear() { state() = State{}; }
    static const std::string& GetMoviePath() { return state().moviePath; }
    static const std::string& GetTablePath() { return state().tablePath; }

private:
    struct State {
        std::string moviePath;
        std::string tablePath;
        LoadedResource files;
    };
    static State& state() {
        static State s;
        return s;
    }
};

}  // namespace Prelk::Game
