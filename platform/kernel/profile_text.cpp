// SPDX-License-Identifier: MIT
#include "platform/kernel/profile_text.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps a profile text as a table of lines pointing into two buffers: file_, which stays as it was
// read, and added_, which takes written lines at its end. The constructor splits the bytes and
// indexes the section lines. A look-up goes from that index to a range of lines and then to a key.
// A change builds its line with makeLine and places it through insertLine, replaceLine or
// eraseLines, which keep sections_ matching lines_. Line ends are not part of a line's text but
// two bits beside its length, and writeTo joins the two again.
std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

char folded(char c)
{
    // Only ASCII letters are folded; other bytes, such as those of UTF-8 letters, must match
    // exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names are compared case-insensitively, blanks around them not counting.
bool sameName(std::string_view a, std::string_view b)
{
    a = trimmed(a);
    b = trimmed(b);
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (folded(a[i]) != folded(b[i]))
            return false;
    return true;
}

// A section line is "[name]" (blanks around it allowed); a line without the
// closing bracket names the rest of the line.
bool sectionName(std::string_view line, std::string_view& name)
{
    const std::string_view text = trimmed(line);
    if (text.empty() || text[0] != '[')
        return false;
    const auto close = text.find(']');
    // For "[ab]" the bracket is at 3, so two characters from 1 on give "ab"; text after the
    // bracket is ignored.
    name = text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    return true;
}

bool isSectionLine(std::string_view line)
{
    const std::string_view text = trimmed(line);
    return !text.empty() && text[0] == '[';
}

// The key of a "key=value" line; comments and section lines have none.
bool keyName(std::string_view line, std::string_view& key)
{
    const std::string_view text = trimmed(line);
    if (text.empty() || text[0] == ';' || text[0] == '[')
        return false;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    // A line such as "=x" has an empty key and still counts as a key line.
    key = trimmed(line.substr(0, equals));
    return true;
}

const char* endBytes(uint32_t end)
{
    switch (end) {
    case 1: return "\n";
    case 2: return "\r";
    case 3: return "\r\n";
    default: return "";
    }
}

}  // namespace

ProfileText::ProfileText(std::string bytes) : file_(std::move(bytes))
{
    // A text over the limit is dropped whole, which leaves an empty profile. Offsets must stay
    // clear of the ADDED bit and lengths must fit in 30 bits.
    if (file_.size() > MAX_SIZE)
        file_.clear();
    // The mark stays outside the line table; otherwise a "[" right after it would not be the first
    // character of its line and the section would be missed.
    if (file_.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bomLength_ = 3;

    const char* const data = file_.data();
    const std::size_t size = file_.size();
    // The next line end at or after `from`: LF, CR LF or a bare CR.  memchr
    // finds both bytes far faster than a byte-by-byte loop on a large file;
    // the CR found last is kept for the lines before it.
    std::size_t crAt = 0;
    bool crKnown = false;
    auto lineEnd = [&](std::size_t from, End& end) -> std::size_t {
        const void* lf = std::memchr(data + from, '\n', size - from);
        const std::size_t lfAt = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : size;
        // The CR found last still holds while it is not before `from`. When none is left, crAt is
        // size, so the rest of the file is not searched for it again.
        if (!crKnown || crAt < from) {
            const void* cr = std::memchr(data + from, '\r', size - from);
            crAt = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) : size;
            crKnown = true;
        }
        if (crAt < lfAt) {
            // In "a\r\nb" the CR is at 1 and the LF at 2, so the line ends at 1 with CR_LF and the
            // next starts at 3.
            end = lf && crAt + 1 == lfAt ? CR_LF : CR;
            return crAt;
        }
        end = lfAt < size ? LF : NO_END;
        return lfAt;
    };
    // With NO_END this gives size + 1, which ends both loops below. A file that ends in a line end
    // gets no extra empty line.
    auto after = [](std::size_t at, End end) { return at + (end == CR_LF ? 2 : 1); };

    // Count first, so that the line table is allocated once at its size.
    std::size_t count = 0;
    for (std::size_t start = bomLength_; start < size; ++count) {
        End end = NO_END;
        const std::size_t at = lineEnd(start, end);
        start = after(at, end);
    }
    lines_.reserve(count);
    // The counting pass leaves crAt near the end of the file. Kept, it would pass as valid for
    // offset 0 and hide the earlier CRs.
    crKnown = false;

    bool endSeen = false;
    for (std::size_t start = bomLength_; start < size;) {
        End end = NO_END;
        const std::size_t at = lineEnd(start, end);
        if (isSectionLine(std::string_view(data + start, at - start)))
            sections_.push_back(lines_.size());
        lines_.push_back(Line{static_cast<uint32_t>(start), static_cast<uint32_t>(at - start) | (uint32_t{end} << 30)});
        // The first real line end sets the style for added lines; a file without one keeps the
        // CR_LF default.
        if (!endSeen && end != NO_END) {
            newLineEnd_ = end;
            endSeen = true;
        }
        start = after(at, end);
    }
}

std::string_view ProfileText::text(const Line& line) const
{
    // The view points into added_ or file_, so one into added_ holds only until makeLine next
    // appends.
    if (line.start & ADDED)
        return std::string_view(added_).substr(line.start & ~ADDED, line.length());
    return std::string_view(file_).substr(line.start, line.length());
}

bool ProfileText::findSection(std::string_view section, Range& range) const
{
    std::string_view name;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        if (!sectionName(text(lines_[sections_[s]]), name) || !sameName(name, section))
            continue;
        // The first section of the name wins, and it runs to the next section line or the end of
        // the table. Lines before the first section belong to no range.
        range = Range{sections_[s], s + 1 < sections_.size() ? sections_[s + 1] : lines_.size()};
        return true;
    }
    return false;
}

// A line that ends in a bare CR, followed by an empty line that ends in LF,
// would read back as one line end (CR LF): the empty line would vanish.  The
// file never holds that pair as read; a change that brings the two together
// gives the empty line CR LF instead.
bool ProfileText::wouldMerge(const Line& first, const Line& second)
{
    return first.end() == CR && second.end() == LF && second.length() == 0;
}

void ProfileText::setEnd(Line& line, End end)
{
    line.info = (line.info & LENGTH_MASK) | (uint32_t{end} << 30);
}

void ProfileText::insertLine(std::size_t at, Line line)
{
    // A new line takes CR LF where its own end would merge with a neighbour's.
    if ((at > 0 && wouldMerge(lines_[at - 1], line)) || (at < lines_.size() && wouldMerge(line, lines_[at])))
        setEnd(line, CR_LF);
    // Indexes at or after `at` move up by one before the new line's own index goes in front of
    // them. With sections 0 and 4, a section line inserted at 4 gives 0, 4 and 5.
    auto later = std::lower_bound(sections_.begin(), sections_.end(), at);
    for (auto it = later; it != sections_.end(); ++it)
        ++*it;
    if (isSectionLine(text(line)))
        sections_.insert(later, at);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), line);
}

void ProfileText::replaceLine(std::size_t at, const Line& line)
{
    // The number of lines stays the same, so other indexes hold; only whether `at` itself is
    // listed can change.
    auto it = std::lower_bound(sections_.begin(), sections_.end(), at);
    const bool was = it != sections_.end() && *it == at;
    const bool is = isSectionLine(text(line));
    if (was && !is)
        sections_.erase(it);
    else if (is && !was)
        sections_.insert(it, at);
    lines_[at] = line;
}

void ProfileText::eraseLines(std::size_t first, std::size_t last)
{
    auto from = std::lower_bound(sections_.begin(), sections_.end(), first);
    auto to = std::lower_bound(from, sections_.end(), last);
    for (auto it = to; it != sections_.end(); ++it)
        *it -= last - first;
    sections_.erase(from, to);
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first),
                 lines_.begin() + static_cast<std::ptrdiff_t>(last));
    // The lines on both sides of the gap now touch, so a CR before it can meet an empty LF line
    // after it.
    if (first > 0 && first < lines_.size() && wouldMerge(lines_[first - 1], lines_[first]))
        setEnd(lines_[first], CR_LF);
}

bool ProfileText::findKey(const Range& range, std::string_view key, std::size_t& at) const
{
    std::string_view name;
    for (std::size_t i = range.header + 1; i < range.last; ++i) {
        if (keyName(text(lines_[i]), name) && sameName(name, key)) {
            at = i;
            return true;
        }
    }
    return false;
}

bool ProfileText::value(std::string_view section, std::string_view key, std::string_view& found) const
{
    Range range;
    std::size_t at;
    if (!findSection(section, range) || !findKey(range, key, at))
        return false;
    const std::string_view line = text(lines_[at]);
    // Only the first "=" splits the line, so "a=b=c" has the value "b=c". The result is a view
    // into the buffers, not a copy, and a later setValue may invalidate it.
    found = trimmed(line.substr(line.find('=') + 1));
    return true;
}

std::size_t ProfileText::keyNames(std::string_view section, char* out, std::size_t limit) const
{
    Range range;
    if (!findSection(section, range))
        return 0;
    std::size_t length = 0;
    std::string_view name;
    for (std::size_t i = range.header + 1; i < range.last; ++i) {
        if (!keyName(text(lines_[i]), name))
            continue;
        // With limit 5 and the names "ab" and "cde", out gets "ab", a zero and "cd", and 7 is
        // returned. A result above the limit tells the caller that the list was cut, possibly
        // without a closing zero.
        if (length < limit) {
            const std::size_t room = limit - length;
            if (!name.empty())
                std::memcpy(out + length, name.data(), std::min(room, name.size()));
            if (name.size() < room)
                out[length + name.size()] = '\0';
        }
        length += name.size() + 1;
    }
    return length;
}

bool ProfileText::makeLine(std::string_view lineText, End end, Line& line)
{
    // Both checks come before the append, so a refusal leaves added_ as it was. Offsets into
    // added_ must stay below the ADDED bit, which shares their word.
    if (lineText.size() > LENGTH_MASK || added_.size() + lineText.size() >= ADDED)
        return false;
    line = Line{static_cast<uint32_t>(added_.size()) | ADDED,
                static_cast<uint32_t>(lineText.size()) | (uint32_t{end} << 30)};
    added_.append(lineText);
    return true;
}

bool ProfileText::setValue(std::string_view section, std::string_view key, std::string_view value, bool& tooLong)
{
    tooLong = false;
    // The line is put together in its own string first, so key and value may be views into added_,
    // which can move when makeLine appends.
    std::string keyLine;
    keyLine.reserve(key.size() + 1 + value.size());
    keyLine.append(key).append("=").append(value);

    Range range;
    if (!findSection(section, range)) {
        std::string header;
        header.append("[").append(section).append("]");
        const bool blankFirst = !lines_.empty() && !trimmed(text(lines_.back())).empty();
        Line blank{}, headerLine{}, entry{};
        const std::size_t addedBefore = added_.size();
        // All the lines are made before any is inserted. If one is refused, the text already added
        // is cut off again and lines_ has not been touched.
        if ((blankFirst && !makeLine({}, newLineEnd_, blank)) || !makeLine(header, newLineEnd_, headerLine) ||
            !makeLine(keyLine, newLineEnd_, entry)) {
            added_.resize(addedBefore);
            tooLong = true;
            return false;
        }
        // Without an end on the old last line, the next line would be written onto it.
        if (!lines_.empty() && lines_.back().end() == NO_END)
            setEnd(lines_.back(), newLineEnd_);
        if (blankFirst)
            insertLine(lines_.size(), blank);
        insertLine(lines_.size(), headerLine);
        insertLine(lines_.size(), entry);
        return true;
    }

    std::size_t at;
    if (findKey(range, key, at)) {
        // The whole text is compared, so setting "a" to "1" over "a = 1" still rewrites the line
        // as "a=1" and reports a change.
        if (text(lines_[at]) == keyLine)
            return false;
        Line replaced{};
        // The new line takes over the old one's end, so a file with mixed ends stays mixed.
        if (!makeLine(keyLine, lines_[at].end(), replaced)) {
            tooLong = true;
            return false;
        }
        replaceLine(at, replaced);
        return true;
    }

    // A new key goes after the last non-blank line of its section.
    at = range.last;
    while (at > range.header + 1 && trimmed(text(lines_[at - 1])).empty())
        --at;
    Line entry{};
    if (!makeLine(keyLine, newLineEnd_, entry)) {
        tooLong = true;
        return false;
    }
    if (lines_[at - 1].end() == NO_END)
        setEnd(lines_[at - 1], newLineEnd_);
    insertLine(at, entry);
    return true;
}

bool ProfileText::removeKey(std::string_view section, std::string_view key)
{
    Range range;
    std::size_t at;
    if (!findSection(section, range) || !findKey(range, key, at))
        return false;
    eraseLines(at, at + 1);
    return true;
}

bool ProfileText::removeSection(std::string_view section)
{
    Range range;
    if (!findSection(section, range))
        return false;
    // The header, comments and blank lines up to the next section line go with the keys; a second
    // section of the same name stays.
    eraseLines(range.header, range.last);
    return true;
}

bool ProfileText::writeTo(const std::function<bool(const char*, std::size_t)>& sink) const
{
    // Pieces of about 64 KiB: few writes, and no second copy of a large file.
    constexpr std::size_t PIECE = 64 * 1024;
    std::string piece;
    piece.reserve(PIECE);
    piece.append(file_, 0, bomLength_);
    for (const Line& line : lines_) {
        const std::string_view lineText = text(line);
        if (piece.size() + lineText.size() > PIECE) {
            if (!piece.empty() && !sink(piece.data(), piece.size()))
                return false;
            piece.clear();
            // A line longer than a piece goes to the sink straight from its buffer, and its line
            // end opens the next piece.
            if (lineText.size() > PIECE) {
                if (!sink(lineText.data(), lineText.size()))
                    return false;
                piece.append(endBytes(line.end()));
                continue;
            }
        }
        piece.append(lineText).append(endBytes(line.end()));
    }
    // An empty profile succeeds without a call to the sink.
    return piece.empty() || sink(piece.data(), piece.size());
}

std::string ProfileText::bytes() const
{
    std::string all;
    writeTo([&all](const char* data, std::size_t size) {
        all.append(data, size);
        return true;
    });
    return all;
}
