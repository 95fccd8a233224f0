// The line reader shared by the external-force and secondary-motion compilers: one line split
// into words ('#' starts a comment, "quoted" words may hold spaces), read as names, integers
// (decimal or 0x hexadecimal) or floats, with errors that name the line.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace Prelk::Game::Chara::TextFields {

// Cuts one line into words at construction, then hands them out left to right through the cursor
// next_. Int, Float and Choice consume words, return false through Error when one is missing or
// unsuitable, and write the caller's value only on success. The error string is borrowed and must
// outlive the reader; null turns the messages off.
class Fields {
public:
    Fields(const std::string& line, int32_t number, std::string* error)
        : number_(number), error_(error) {
        std::size_t i = 0;
        while (i < line.size()) {
            const char c = line[i];
            if (c == '#') break;
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
                continue;
            }
            std::string word;
            if (c == '"') {
                // A quoted word keeps its blanks and '#', and "" gives an empty word. Without a
                // closing quote the words already read stay, and the flag keeps Empty from
                // reporting a blank line.
                const std::size_t end = line.find('"', i + 1);
                if (end == std::string::npos) {
                    badQuote_ = true;
                    break;
                }
                word = line.substr(i + 1, end - i - 1);
                i = end + 1;
            } else {
                while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                       line[i] != '#') {
                    word += line[i++];
                }
            }
            words_.push_back(word);
        }
    }

    bool Empty() const { return words_.empty() && !badQuote_; }
    bool Done() const { return next_ >= words_.size(); }
    bool BadQuote() const { return badQuote_; }

    bool Error(const std::string& what) const {
        if (error_ != nullptr) *error_ = "line " + std::to_string(number_) + ": " + what;
        return false;
    }

    // The next word, or "" at the end of the line.
    std::string Word() { return Done() ? std::string() : words_[next_++]; }

    bool Int(int64_t* out, int64_t low, int64_t high) {
        if (Done()) return Error("a number is missing");
        const std::string word = Word();
        errno = 0;
        char* end = nullptr;
        // Base 0 takes the base from the prefix: 0x1F gives 31, and a leading 0 means octal, so
        // 010 gives 8. The end pointer rejects trailing text such as 12ab, errno rejects overflow.
        const long long value = std::strtoll(word.c_str(), &end, 0);
        if (word.empty() || *end != '\0' || errno != 0)
            return Error("\"" + word + "\" is not a number");
        if (value < low || value > high) {
            return Error(word + " lies outside " + std::to_string(low) + ".." +
                         std::to_string(high));
        }
        *out = value;
        return true;
    }

    bool Float(float* out) {
        if (Done()) return Error("a number is missing");
        const std::string word = Word();
        errno = 0;
        char* end = nullptr;
        const float value = std::strtof(word.c_str(), &end);
        if (word.empty() || *end != '\0' || errno != 0)
            return Error("\"" + word + "\" is not a number");
        *out = value;
        return true;
    }

    // One of `names` (its position) or a number in low..high.
    bool Choice(int64_t* out, std::initializer_list<const char*> names, int64_t low, int64_t high) {
        if (Done()) return Error("a name is missing");
        int64_t index = 0;
        for (const char* name : names) {
            // Compares without moving the cursor, so a word that matches no name is still there
            // for Int. With names {a, b}, the word b gives 1, while 7 is read as a number and
            // checked against low..high.
            if (words_[next_] == name) {
                ++next_;
                *out = index;
                return true;
            }
            ++index;
        }
        return Int(out, low, high);
    }

private:
    std::vector<std::string> words_;
    std::size_t next_ = 0;
    int32_t number_;
    std::string* error_;
    bool badQuote_ = false;
};

}  // namespace Prelk::Game::Chara::TextFields
