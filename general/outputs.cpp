#include "general/outputs.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "general/io_error.h"
#include "general/platform.h"

namespace corvane {

namespace {

// The most lines of a file whose hashes are held to compare another file's
// lines with it: 8 bytes each, 32 MiB at most. Past it, a copy is kept
// whenever the bytes differ, which loses nothing either.
constexpr std::size_t kMostLinesCompared = std::size_t{1} << 22;

constexpr std::size_t kReadBlock = 64 * 1024;

// A 64-bit hash of a line (FNV-1a, with its length mixed in at the end): two
// different lines share one with odds of about one in 2^64 per pair.
class LineHash {
 public:
  void Add(unsigned char c) {
    hash_ = (hash_ ^ c) * 0x100000001B3u;
    ++length_;
  }
  bool empty() const { return length_ == 0; }
  std::uint64_t Take() {
    std::uint64_t h = hash_ ^ (length_ * 0x9E3779B97F4A7C15u);
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9u;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBu;
    h ^= h >> 31;
    hash_ = kStart;
    length_ = 0;
    return h;
  }

 private:
  static constexpr std::uint64_t kStart = 0xCBF29CE484222325u;
  std::uint64_t hash_ = kStart;
  std::uint64_t length_ = 0;
};

// Calls `each` with the hash of every line of the file `name` after its
// first `skip`, one line at a time: lines end at LF, a CR before it left
// out; empty lines are left out. False when the file cannot be read whole.
template <class Each>
bool ForEachLine(const std::string& name, int skip, Each each) {
  platform::FileHandle file = platform::OpenToCompare(name);
  if (!platform::IsOpen(file)) return false;
  bool whole = true;
  try {
    std::vector<char> block(kReadBlock);
    LineHash line;
    bool cr = false;
    int number = 0;
    auto end_line = [&] {
      if (number < skip) {
        ++number;
        line.Take();
      } else if (!line.empty()) {
        each(line.Take());
      }
    };
    for (;;) {
      std::size_t n = platform::ReadSome(file, block.data(), block.size());
      if (n == 0) break;
      for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(block[i]);
        if (c == '\n') {
          cr = false;
          end_line();
          continue;
        }
        if (cr) line.Add('\r');
        cr = c == '\r';
        if (!cr) line.Add(c);
      }
    }
    if (cr) line.Add('\r');
    if (!line.empty()) end_line();
  } catch (const IoError&) {
    whole = false;
  }
  platform::CloseQuietly(file);
  return whole;
}

// Reads from `file` into `to` until `most` bytes or its end; the count.
std::size_t ReadUpTo(platform::FileHandle file, char* to, std::size_t most) {
  std::size_t got = 0;
  while (got < most) {
    std::size_t n = platform::ReadSome(file, to + got, most - got);
    if (n == 0) break;
    got += n;
  }
  return got;
}

// Keeps Ctrl-C and the like waiting while it lives.
class InterruptionsHeld {
 public:
  InterruptionsHeld() { platform::HoldInterruptions(); }
  ~InterruptionsHeld() { platform::LetInterruptionsGo(); }
  InterruptionsHeld(const InterruptionsHeld&) = delete;
  InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;
};

// A name that takes a copy of an old file, "NAME.bak", with the new files;
// or the file to retire, under its new name.
struct CopyMove {
  std::string from;   // a copy made for it, or the retired file itself
  std::string to;     // NAME.bak, or the retired file's second name
  std::string older;  // the older NAME.bak under a second name, or empty
  std::string of;     // the file copied, for a copy
  bool retired = false;
  bool dropped = false;   // the retired file goes: NAME.bak holds its lines
  bool replaces = false;  // an older NAME.bak is replaced
  bool copied = false;    // the copy `from` was made
  bool done = false;
};

// The second name of `name` while the new files are put in place.
std::string SecondNameOf(const std::string& name) {
  return platform::KeptPathFor(platform::TemporaryPathOf(name));
}

// Puts back what the copy moves `moves` did, the last first.
void PutBackCopyMoves(std::vector<CopyMove>& moves) {
  for (auto m = moves.rbegin(); m != moves.rend(); ++m) {
    if (m->done) {
      if (m->retired) {
        platform::Rename(m->to, m->from);
      } else {
        platform::RemoveFile(m->to);
      }
      m->done = false;
    }
    if (!m->older.empty()) platform::Rename(m->older, m->to);
    if (m->copied) platform::RemoveFile(m->from);
  }
  moves.clear();
}

}  // namespace

bool BytesDiffer(const std::string& a, const std::string& b) {
  platform::FileHandle fa = platform::OpenToCompare(a);
  platform::FileHandle fb = platform::OpenToCompare(b);
  bool differ = true;
  if (platform::IsOpen(fa) && platform::IsOpen(fb)) {
    try {
      std::vector<char> ba(kReadBlock), bb(kReadBlock);
      for (;;) {
        std::size_t na = ReadUpTo(fa, ba.data(), ba.size());
        std::size_t nb = ReadUpTo(fb, bb.data(), bb.size());
        if (na != nb || !std::equal(ba.begin(), ba.begin() + na, bb.begin())) {
          break;
        }
        if (na == 0) {
          differ = false;
          break;
        }
      }
    } catch (const IoError&) {
      differ = true;
    }
  }
  if (platform::IsOpen(fa)) platform::CloseQuietly(fa);
  if (platform::IsOpen(fb)) platform::CloseQuietly(fb);
  return differ;
}

bool HoldsLineNotIn(const std::string& name, const std::string& other,
                    int skip) {
  // The other file's lines, as a sorted table of hashes: memory in
  // proportion to its lines, up to kMostLinesCompared.
  std::vector<std::uint64_t> held;
  bool too_many = false;
  if (!ForEachLine(other, skip, [&](std::uint64_t hash) {
        if (held.size() < kMostLinesCompared) {
          held.push_back(hash);
        } else {
          too_many = true;
        }
      })) {
    return true;
  }
  if (too_many) return BytesDiffer(name, other);
  std::sort(held.begin(), held.end());
  held.erase(std::unique(held.begin(), held.end()), held.end());
  bool lacking = false;
  if (!ForEachLine(name, skip, [&](std::uint64_t hash) {
        if (!lacking && !std::binary_search(held.begin(), held.end(), hash)) {
          lacking = true;
        }
      })) {
    return true;
  }
  return lacking;
}

PlacedFiles PutWrittenFilesInPlace(const PlacingRules& rules) {
  const void* where = __builtin_return_address(0);
  PlacedFiles placed;
  std::vector<std::string> names;
  {
    InterruptionsHeld interruptions;
    std::vector<platform::WaitingFile> waiting = platform::WaitingFiles();
    // A copy never takes the name of an open file (the input) or of a new
    // one; asked while the old files are still held.
    auto may_take = [&](const std::string& to) {
      if (platform::IsHeldOpen(to)) return false;
      return std::none_of(
          waiting.begin(), waiting.end(),
          [&](const platform::WaitingFile& w) { return to == w.target; });
    };
    auto skip_of = [&](const std::string& name) {
      return name == rules.side_file ? 0 : 1;
    };
    // The copies first: an old file later than the input whose bytes the
    // new file changes, or one with a line that the new file lacks; then
    // the file to retire. A NAME.bak that holds every line already stays.
    std::vector<CopyMove> moves;
    for (const platform::WaitingFile& w : waiting) {
      if (!w.replaces) continue;
      std::string to = w.target + std::string(kKeptCopySuffix);
      if (!may_take(to)) continue;
      const int skip = skip_of(w.target);
      const bool later =
          rules.input_time && w.old_time && *w.old_time > *rules.input_time;
      // Bytes first: an old file that the run writes again unchanged (the
      // same conversion run once more) is read once, and no table of its
      // lines is made.
      if (!BytesDiffer(w.target, w.temporary)) continue;
      if (!later && !HoldsLineNotIn(w.target, w.temporary, skip)) continue;
      // Every line counts here, the first too: nothing of the old file is
      // lost when the NAME.bak that stays holds them all.
      const bool replaces = platform::NameTaken(to);
      if (replaces && !HoldsLineNotIn(w.target, to, 0)) continue;
      CopyMove m;
      m.from = platform::TemporaryPathOf(to);
      m.to = std::move(to);
      m.of = w.target;
      m.replaces = replaces;
      moves.push_back(std::move(m));
    }
    if (!rules.retire.empty()) {
      std::string to = rules.retire + std::string(kKeptCopySuffix);
      if (platform::IsPlainFile(rules.retire) &&
          !platform::IsHeldOpen(rules.retire) && may_take(to)) {
        CopyMove m;
        m.from = rules.retire;
        m.retired = true;
        m.replaces = platform::NameTaken(to);
        m.dropped = m.replaces && !HoldsLineNotIn(rules.retire, to, 0);
        m.to = m.dropped ? SecondNameOf(rules.retire) : to;
        placed.retired_as = std::move(to);
        if (m.replaces && !m.dropped) {
          placed.replaced_copies.push_back(placed.retired_as);
        }
        moves.push_back(std::move(m));
      }
    }
    platform::LetGoOfOldFiles();
    auto fail = [&](int error, std::string_view name) {
      PutBackCopyMoves(moves);
      platform::RaiseError(error, name, where);
    };
    for (CopyMove& m : moves) {
      if (m.retired) continue;
      if (int error = platform::MakeCopy(m.of, m.from); error != 0) {
        fail(error, m.of);
      }
      m.copied = true;
    }
    for (CopyMove& m : moves) {
      if (m.dropped) {
        platform::RemoveFile(m.to);
      } else if (platform::NameTaken(m.to)) {
        m.older = SecondNameOf(m.to);
        if (int error = platform::Rename(m.to, m.older); error != 0) {
          m.older.clear();
          fail(error, m.to);
        }
      }
      if (int error = platform::Rename(m.from, m.to); error != 0) {
        fail(error, m.to);
      }
      m.done = true;
    }
    // Each old file keeps a second name until every new one is in place,
    // so that a failed replacement can put back the ones before it. Where
    // the file system has no links, a failure after the first leaves that
    // one.
    std::vector<std::string> kept(waiting.size());
    auto drop_kept = [&] {
      for (const std::string& k : kept) {
        if (!k.empty()) platform::RemoveFile(k);
      }
    };
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      const platform::WaitingFile& w = waiting[i];
      std::string old_as;
      if (waiting.size() > 1 && w.replaces) {
        old_as = platform::KeptPathFor(w.temporary);
      }
      platform::Placing placing =
          platform::PutInPlace(w.temporary, w.target, w.replaces, old_as);
      if (placing.old_kept) kept[i] = std::move(old_as);
      if (placing.error == 0) {
        platform::MarkPlaced(w.slot);
        continue;
      }
      for (std::size_t j = 0; j < i; ++j) {
        // Put back: the old file, or no file where the name was new.
        if (!kept[j].empty()) {
          platform::Rename(kept[j], waiting[j].target);
          kept[j].clear();
        } else if (!waiting[j].replaces) {
          platform::RemoveFile(waiting[j].target);
        }
      }
      drop_kept();
      fail(placing.error, w.target);
    }
    drop_kept();
    for (CopyMove& m : moves) {
      if (!m.older.empty()) platform::RemoveFile(m.older);
      if (m.dropped) platform::RemoveFile(m.to);
      if (!m.retired) {
        placed.kept_copies.push_back(m.to);
        if (m.replaces) placed.replaced_copies.push_back(m.to);
      }
      names.push_back(m.to);
    }
    for (const platform::WaitingFile& w : waiting) names.push_back(w.target);
    platform::EndPlacing();
  }
  platform::ForceFoldersOf(names);
  return placed;
}

}  // namespace corvane
