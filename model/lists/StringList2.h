#pragma once
// The game's list of names: a plain doubly linked list of texts with the two lookups the game
// needs. It is a std::list so every caller can use the ordinary list operations on it.
#include <algorithm>
#include <list>
#include <string>

class CStringList2 : public std::list<std::string> {
public:
    using std::list<std::string>::list;

    // The first element equal to the text (case-sensitive), or end() when there is none.
    iterator find(const std::string& text) { return std::find(begin(), end(), text); }
    const_iterator find(const std::string& text) const { return std::find(begin(), end(), text); }

    // Inserts before the first element that compares greater (byte order), else at the tail, so a
    // list filled only this way stays ascending and equal texts keep their insertion order.
    iterator insert_sorted(const std::string& text)
    {
        auto it = std::find_if(begin(), end(), [&](const std::string& e) { return e > text; });
        return insert(it, text);
    }
};
