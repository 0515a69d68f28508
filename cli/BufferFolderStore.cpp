/*
 * Keeps each message of the MQTT client either as a checked file in the client's folder or, when
 * the folder refuses it, in memory. Paho calls the C functions in Table, which forward to the
 * methods of the store given as context. open() must come first, as it sets the folder and
 * rebuilds the key index from the files found there. put() moves keys between `fileKeys_` and
 * `memory_`, and the other calls consult both, all under one lock.
 */
#include "BufferFolderStore.h"

#include <MQTTAsync.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// Added after ".msg", so a temporary file left by a crash does not end in the message suffix and
// open() moves it aside.
constexpr const char* temporarySuffix = ".tmp";
constexpr const char* unreadableName = "unreadable";

uint32_t checksum(const char* data, size_t size)
{
    return uint32_t(::crc32_z(::crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(data), size));
}

// Example: 300 (0x12C) is stored as the bytes 2C 01 00 00, whatever the byte order of the machine.
void putLittleEndian(char* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = char((value >> (8 * i)) & 0xFFu);
}

uint32_t readLittleEndian(const char* in)
{
    uint32_t value = 0;
    // The step through uint8_t stops a char above 0x7F from being sign-extended into the higher
    // bytes.
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(uint8_t(in[i])) << (8 * i);
    return value;
}

// Paho frees what the store hands it with its own allocator.
char* pahoCopy(const std::string& text, bool terminate)
{
    // Keys are handed out as C strings and need the closing zero; messages travel with their
    // length.
    char* copy = static_cast<char*>(MQTTAsync_malloc(text.size() + (terminate ? 1 : 0)));
    if (copy) {
        std::memcpy(copy, text.data(), text.size());
        if (terminate)
            copy[text.size()] = '\0';
    }
    return copy;
}

}  // namespace

// Holds only static functions; being nested, it can call the store's private methods. No object of
// it is created, as `table_` is a plain MQTTClient_persistence.
struct BufferFolderStore::Table : MQTTClient_persistence {
    static BufferFolderStore& store(void* handle) { return *static_cast<BufferFolderStore*>(handle); }

    // The context is the store itself, set in the constructor. Returning it as the handle lets
    // every later call find the same store.
    static int open(void** handle, const char* clientId, const char* serverUri, void* context)
    {
        *handle = context;
        return store(context).open(clientId, serverUri);
    }
    static int close(void* handle) { return store(handle).close(); }
    static int put(void* handle, char* key, int count, char* buffers[], int lengths[])
    {
        // Paho passes one message in several pieces; they are joined so that one file and one
        // checksum cover it.
        std::string data;
        for (int i = 0; i < count; ++i)
            data.append(buffers[i], size_t(lengths[i]));
        return store(handle).put(key, data);
    }
    static int get(void* handle, char* key, char** buffer, int* length)
    {
        return store(handle).get(key, buffer, length);
    }
    static int remove(void* handle, char* key) { return store(handle).remove(key); }
    static int keys(void* handle, char*** keys, int* count) { return store(handle).keys(keys, count); }
    static int clear(void* handle) { return store(handle).clear(); }
    static int contains(void* handle, char* key)
    {
        // Paho expects 0 for a key that is present, the reverse of the bool.
        return store(handle).contains(key) ? 0 : MQTTCLIENT_PERSISTENCE_ERROR;
    }
};

BufferFolderStore::BufferFolderStore(QString folder, Events events)
    : folder_(std::move(folder)), events_(std::move(events)), table_(std::make_unique<MQTTClient_persistence>())
{
    // Paho gets this raw pointer, so the store must stay in place and outlive the client that uses
    // it.
    table_->context = this;
    table_->popen = &Table::open;
    table_->pclose = &Table::close;
    table_->pput = &Table::put;
    table_->pget = &Table::get;
    table_->premove = &Table::remove;
    table_->pkeys = &Table::keys;
    table_->pclear = &Table::clear;
    table_->pcontainskey = &Table::contains;
}

long long BufferFolderStore::refusedCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return refused_;
}

long long BufferFolderStore::inMemoryCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return (long long)memory_.size();
}

int BufferFolderStore::unreadableCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return unreadable_;
}

QString BufferFolderStore::clientFolder() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return clientFolder_;
}

QString BufferFolderStore::unreadableFolder() const { return QDir(clientFolder()).filePath(unreadableName); }

// Callers already hold the lock. Using clientFolder() here would lock the same mutex again and
// deadlock.
QString BufferFolderStore::pathOf(const std::string& key) const
{
    return QDir(clientFolder_).filePath(QString::fromStdString(key) + fileSuffix);
}

int BufferFolderStore::open(const std::string& clientId, const std::string& serverUri)
{
    // One folder per client id and broker, named as Paho names its own: "ID-HOST-PORT".
    std::string broker = serverUri;
    if (const size_t scheme = broker.find("://"); scheme != std::string::npos)
        broker.erase(0, scheme + 3);
    std::string name = clientId + "-" + broker;
    for (char& c : name) {
        if (c == ':')
            c = '-';
        else if (c == '/' || c == '\\' || c == '[' || c == ']')
            c = '_';
    }
    std::lock_guard<std::mutex> guard(lock_);
    clientFolder_ = QDir(folder_).filePath(QString::fromStdString(name));
    QDir dir(clientFolder_);
    if (!QDir().mkpath(clientFolder_))
        return MQTTCLIENT_PERSISTENCE_ERROR;
    // Only the index of files is rebuilt. `memory_` is left alone, so messages held there survive
    // a reopening.
    fileKeys_.clear();
    unreadable_ = 0;
    const QString suffix = fileSuffix;
    for (const QString& file : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        std::string data;
        const QString path = dir.filePath(file);
        // The content is read just to check it; get() reads it again when Paho asks.
        if (file.endsWith(suffix) && readFile(path, &data)) {
            fileKeys_.insert(file.chopped(suffix.size()).toStdString());
            continue;
        }
        // A message whose write was cut short, a damaged file or one in another format: kept for
        // whoever wants to look, out of the client's way.
        const QString aside = dir.filePath(unreadableName);
        QDir().mkpath(aside);
        QString target = QDir(aside).filePath(file);
        // QFile::rename() does not overwrite, so a free name is looked for: "1.msg", then
        // "1.msg.1", "1.msg.2".
        for (int n = 1; QFile::exists(target); ++n)
            target = QDir(aside).filePath(file + "." + QString::number(n));
        // A file that cannot be moved is deleted instead, and it counts as unreadable either way.
        if (!QFile::rename(path, target))
            QFile::remove(path);
        ++unreadable_;
    }
    return 0;
}

// Reports success even when the folder still refuses; those messages then last only as long as
// this object.
int BufferFolderStore::close()
{
    std::lock_guard<std::mutex> guard(lock_);
    // A last try, so that a restart finds what memory held.
    moveMemoryToFolder();
    return 0;
}

bool BufferFolderStore::writeFile(const std::string& key, const std::string& data, std::string* reason) const
{
    const QByteArray finalPath = QFile::encodeName(pathOf(key));
    const QByteArray temporaryPath = finalPath + temporarySuffix;
    // Layout: magic at 0, length at 8, checksum at 12, message from 16. A message of 5 bytes makes
    // a file of 21.
    std::string content(headerBytes, '\0');
    std::memcpy(content.data(), magic, sizeof magic);
    putLittleEndian(content.data() + 8, uint32_t(data.size()));
    putLittleEndian(content.data() + 12, checksum(data.data(), data.size()));
    content += data;

    // The reason is built first, as close() and unlink() may change errno.
    const auto fail = [&](const char* step, int fd) {
        *reason = std::string(step) + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporaryPath.constData());
        return false;
    };
    const int fd = ::open(temporaryPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail("cannot create a file", -1);
    size_t written = 0;
    // write() may take only part: if 10 of 21 bytes went out, the next round sends 11 from offset
    // 10.
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied for the reason text.
            if (n == 0)
                errno = ENOSPC;
            return fail("cannot write", fd);
        }
        written += size_t(n);
    }
    // Must come before the rename, or a power cut could leave the final name on a file whose data
    // never reached the disk.
    if (::fsync(fd) != 0)
        return fail("cannot sync", fd);
    // The descriptor must not be closed again after a failed close, hence -1.
    if (::close(fd) != 0)
        return fail("cannot close", -1);
    // Replaces an older file of the same key in one step, so the name refers to either the old or
    // the new message in full.
    if (::rename(temporaryPath.constData(), finalPath.constData()) != 0)
        return fail("cannot rename", -1);
    return true;
}

bool BufferFolderStore::readFile(const QString& path, std::string* data) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    // The size test comes first, as the header fields below are read without further checks.
    // `data` stays untouched unless everything matches.
    if (content.size() < headerBytes || std::memcmp(content.constData(), magic, sizeof magic) != 0)
        return false;
    const uint32_t length = readLittleEndian(content.constData() + 8);
    if (qsizetype(length) != content.size() - headerBytes)
        return false;
    const char* body = content.constData() + headerBytes;
    if (checksum(body, length) != readLittleEndian(content.constData() + 12))
        return false;
    data->assign(body, length);
    return true;
}

void BufferFolderStore::moveMemoryToFolder()
{
    // The caller holds the lock. An entry leaves memory only once its file is in place, so
    // stopping at a failure loses nothing.
    for (auto it = memory_.begin(); it != memory_.end();) {
        std::string reason;
        if (!writeFile(it->first, it->second, &reason))
            return;
        fileKeys_.insert(it->first);
        it = memory_.erase(it);
    }
}

int BufferFolderStore::put(const std::string& key, const std::string& data)
{
    // Run after the lock is released, so that the callback can ask the store for its counts
    // without a deadlock.
    std::function<void()> notify;
    {
        std::lock_guard<std::mutex> guard(lock_);
        std::string reason;
        if (writeFile(key, data, &reason)) {
            fileKeys_.insert(key);
            // Must precede the move below, which would otherwise write an older held message over
            // the file just written.
            memory_.erase(key);
            // The folder takes messages again: what memory holds goes there too.
            moveMemoryToFolder();
        } else {
            // An older copy under that key must not come back after a restart.
            if (fileKeys_.erase(key))
                QFile::remove(pathOf(key));
            memory_[key] = data;
            // Counts each refused put, even a repeated one for the same key, but only the first is
            // announced.
            if (++refused_ == 1 && events_.refused)
                notify = [this, reason] { events_.refused(reason); };
        }
    }
    if (notify)
        notify();
    // Paho hears of no failure: the message is kept either way.
    return 0;
}

int BufferFolderStore::get(const std::string& key, char** buffer, int* length)
{
    std::lock_guard<std::mutex> guard(lock_);
    std::string data;
    // Memory goes first, as it holds the newest version of a refused key. A file damaged since
    // open() fails its check here and gives an error.
    if (const auto held = memory_.find(key); held != memory_.end())
        data = held->second;
    else if (!fileKeys_.count(key) || !readFile(pathOf(key), &data))
        return MQTTCLIENT_PERSISTENCE_ERROR;
    *buffer = pahoCopy(data, false);
    if (!*buffer)
        return MQTTCLIENT_PERSISTENCE_ERROR;
    *length = int(data.size());
    return 0;
}

int BufferFolderStore::remove(const std::string& key)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Both places are cleared before the result is chosen; a key found in neither is an error.
    const bool held = memory_.erase(key) > 0;
    if (fileKeys_.erase(key)) {
        QFile::remove(pathOf(key));
        return 0;
    }
    return held ? 0 : MQTTCLIENT_PERSISTENCE_ERROR;
}

int BufferFolderStore::keys(char*** keys, int* count)
{
    std::lock_guard<std::mutex> guard(lock_);
    // put() keeps a key in one of the two places, so joining them lists it once. The array and its
    // strings come from Paho's allocator, for Paho to free.
    std::vector<std::string> all(fileKeys_.begin(), fileKeys_.end());
    for (const auto& [key, data] : memory_)
        all.push_back(key);
    *keys = nullptr;
    *count = int(all.size());
    if (all.empty())
        return 0;
    *keys = static_cast<char**>(MQTTAsync_malloc(all.size() * sizeof(char*)));
    if (!*keys)
        return MQTTCLIENT_PERSISTENCE_ERROR;
    for (size_t i = 0; i < all.size(); ++i)
        (*keys)[i] = pahoCopy(all[i], true);
    return 0;
}

int BufferFolderStore::clear()
{
    std::lock_guard<std::mutex> guard(lock_);
    // Deletes only indexed files, so those moved to the unreadable folder remain, as do the
    // counters.
    for (const std::string& key : fileKeys_)
        QFile::remove(pathOf(key));
    fileKeys_.clear();
    memory_.clear();
    return 0;
}

bool BufferFolderStore::contains(const std::string& key)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Answers from the index without reading the file, so get() can still fail for a key reported
    // here.
    return memory_.count(key) || fileKeys_.count(key);
}
