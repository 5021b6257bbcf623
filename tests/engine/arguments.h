// An argument vector as the engine receives it, element 0 being "start".
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

// Owns the texts and an argv of pointers into them; texts_ is never resized after construction, so
// the pointers stay valid, and copying is deleted so no copy points into this object's strings.
class Arguments {
public:
    Arguments(std::initializer_list<const char *> words)
    {
        texts_.push_back("start");
        texts_.insert(texts_.end(), words.begin(), words.end());
        for (std::string &text : texts_)
            pointers_.push_back(text.data());
        // The vector ends with a null pointer after the last word, as argv does in main.
        pointers_.push_back(nullptr);
    }
    Arguments(const Arguments &) = delete;
    Arguments &operator=(const Arguments &) = delete;

    int argc() const { return static_cast<int>(texts_.size()); }
    char **argv() { return pointers_.data(); }

private:
    std::vector<std::string> texts_;
    std::vector<char *> pointers_;
};
