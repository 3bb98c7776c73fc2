#pragma once

#include "platform/Defaults.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <glib.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace halvio {

// The user defaults in a GLib key file, one group per value type ([Boolean], [Integer], [Data]) so a
// value is read back only as the type it was stored as. The file is read once, and reads are
// answered from memory. Every change is written behind the caller's back, on a thread of its own,
// by rewriting the file whole and atomically (encoding a large cached reply and writing it takes
// longer than one turn of the main loop may); changes that arrive during a write are written
// together by the next one. A failed write keeps the value in memory for this run. Storing the
// value a key already holds is no change (a feed's unchanged reply cached again). Keys are written
// as they are when made of ASCII letters, digits, '.', '-' and '_', and percent-encoded otherwise
// (and "Encoding", which GKeyFile reserves), because GKeyFile cannot hold every string as a key. The
// empty key is never stored. Use it from one thread; destroying it waits for its last write.
class KeyFileDefaults final : public Defaults {
public:
    // $XDG_CONFIG_HOME/halvio/defaults.ini
    static std::string defaultPath();

    explicit KeyFileDefaults(std::string path = defaultPath());
    ~KeyFileDefaults() override;

    KeyFileDefaults(const KeyFileDefaults&) = delete;
    KeyFileDefaults& operator=(const KeyFileDefaults&) = delete;

    const std::string& path() const { return path_; }

    std::optional<bool> boolean(std::string_view key) const override;
    std::optional<std::int64_t> integer(std::string_view key) const override;
    std::optional<std::string> bytes(std::string_view key) const override;

    void setBoolean(std::string_view key, bool value) override;
    void setInteger(std::string_view key, std::int64_t value) override;
    void setBytes(std::string_view key, std::string_view value) override;

    void remove(std::string_view key) override;

    void flush() override;

private:
    enum Group { Boolean, Integer, Data };
    static constexpr std::size_t groupCount = 3;

    // Every name the file holds in a group, with its value as read: the text of a boolean or an
    // integer, the decoded bytes of data; none where the text does not read as the group's type.
    using Values = std::map<std::string, std::shared_ptr<const std::string>, std::less<>>;

    // A name stored in one group (and gone from the others), or, without a group, removed.
    struct Change {
        std::optional<Group> group;
        std::string name;
        std::shared_ptr<const std::string> value;
    };

    struct KeyFileUnref {
        void operator()(GKeyFile* file) const { g_key_file_unref(file); }
    };

    // What a value's text in the file stands for in its group, if it reads as the group's type.
    static std::optional<std::string> valueIn(Group group, std::string text);
    const std::string* held(Group group, std::string_view key) const;
    void store(Group group, std::string_view key, std::string value);
    void enqueue(Change change);

    // On the writer's thread.
    void writeWhileWanted();
    void apply(const Change& change);
    bool save();

    std::string path_;
    std::array<Values, groupCount> values_;

    std::mutex mutex_;
    std::condition_variable wanted_;
    std::condition_variable idle_;
    std::vector<Change> waiting_;
    bool writing_ = false;
    bool stopping_ = false;
    GThread* writer_ = nullptr;
    // The last write failed, so the file may lack what memory holds: the next store writes even
    // a value that is already held.
    std::atomic<bool> unsaved_ = false;

    // The writer's own: the file as it is to be written.
    std::unique_ptr<GKeyFile, KeyFileUnref> file_;
    // The file on disk exists but could not be loaded: it is moved aside, not overwritten.
    bool damaged_ = false;
};

} // namespace halvio
