// SPDX-License-Identifier: MIT
// One profile file in memory: its bytes as read, split once into lines, with
// the look-ups and changes the profile calls make.  Every line keeps its own
// line end (CR LF, LF, CR or none), so a rewrite gives back every line that
// was not changed byte for byte.  A line costs 8 bytes beside the file's own.
// Section lines are indexed, so that a look-up reads only its own section.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class ProfileText {
public:
    // The largest file taken in: offsets and lengths are kept in 30 bits.
    static constexpr std::size_t MAX_SIZE = (std::size_t{1} << 30) - 1;

    ProfileText() = default;
    // Takes the file's bytes (at most MAX_SIZE).
    explicit ProfileText(std::string bytes);

    // The value of the first key of that name in the first section of that
    // name, blanks around it removed; false when the section or key is absent.
    bool value(std::string_view section, std::string_view key, std::string_view& found) const;

    // The key names of the section in file order, each followed by a zero
    // byte, into `out` (at most `limit` bytes are kept).  The full length of
    // the list is returned.
    std::size_t keyNames(std::string_view section, char* out, std::size_t limit) const;

    // Changes; each returns whether the file changed.  A line too long to be
    // kept leaves the file as it was and sets `tooLong`.
    bool setValue(std::string_view section, std::string_view key, std::string_view value, bool& tooLong);
    bool removeKey(std::string_view section, std::string_view key);
    bool removeSection(std::string_view section);

    // The whole file, in pieces in order; stops at the first piece the sink refuses.
    bool writeTo(const std::function<bool(const char*, std::size_t)>& sink) const;
    std::string bytes() const;

private:
    enum End : uint32_t { NO_END = 0, LF = 1, CR = 2, CR_LF = 3 };
    static constexpr uint32_t ADDED = 0x80000000u;  // the text is in added_, not in file_
    static constexpr uint32_t LENGTH_MASK = 0x3FFFFFFFu;

    struct Line {
        uint32_t start;  // offset in file_, or with ADDED in added_
        uint32_t info;   // length without the end; the end in the top two bits
        uint32_t length() const { return info & LENGTH_MASK; }
        End end() const { return static_cast<End>(info >> 30); }
    };
    struct Range {
        std::size_t header;  // the section line
        std::size_t last;    // one past the section's last line
    };

    std::string_view text(const Line& line) const;
    bool findSection(std::string_view section, Range& range) const;
    bool findKey(const Range& range, std::string_view key, std::size_t& at) const;
    bool makeLine(std::string_view text, End end, Line& line);
    // Line changes that keep sections_ in step.
    void insertLine(std::size_t at, Line line);
    static bool wouldMerge(const Line& first, const Line& second);
    static void setEnd(Line& line, End end);
    void replaceLine(std::size_t at, const Line& line);
    void eraseLines(std::size_t first, std::size_t last);

    std::string file_;
    std::string added_;          // the text of lines the calls wrote
    std::size_t bomLength_ = 0;  // an editor's UTF-8 mark before the first line, kept
    std::vector<Line> lines_;
    std::vector<std::size_t> sections_;  // the section lines, in file order: a look-up skips the rest
    End newLineEnd_ = CR_LF;             // for lines the calls add: the first line end of the file
};
