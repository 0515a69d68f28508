#pragma once
#include <MQTTClientPersistence.h>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

// The gateway's buffer folder, as the store Eclipse Paho keeps its unsent messages in. Paho drops a
// message from memory once its store took it and reads it back to send it, so a store that says
// "written" for a file the disk could not hold loses the message and crashes the client. Here
// every message is written to a temporary file, synced and renamed into place, and read back only
// when its header (magic, length, checksum) matches. A message the folder cannot take stays in
// memory instead, within the same bound as every buffered message, and the owner hears of it once. Files that cannot be
// read when the store opens are moved into "unreadable/".
//
// Paho calls the store from its own threads and from the publishing one; every call takes the
// store's lock.
class BufferFolderStore {
public:
    struct Events {
        // The folder refused a message for the first time this run, with the reason. Called under
        // Paho's locks: only note it, never call the client from here.
        std::function<void(const std::string& reason)> refused;
    };

    BufferFolderStore(QString folder, Events events);
    BufferFolderStore(const BufferFolderStore&) = delete;
    BufferFolderStore& operator=(const BufferFolderStore&) = delete;

    // The table to hand to MQTTAsync_createWithOptions with MQTTCLIENT_PERSISTENCE_USER; it lives
    // as long as the store.
    MQTTClient_persistence* persistence() { return table_.get(); }

    // Messages the folder could not take over the run, and those held in memory for that now.
    long long refusedCount() const;
    long long inMemoryCount() const;
    // Files moved aside when the store opened.
    int unreadableCount() const;
    // Where the client's files are, and where unreadable ones go: known once Paho opened the store.
    QString clientFolder() const;
    QString unreadableFolder() const;

    // The file format, for tests that damage a file on purpose.
    static constexpr char magic[8] = {'N', 'I', 'M', 'B', 'O', 'B', 'F', '1'};
    static constexpr int headerBytes = 16;  // magic, length and CRC-32, both little-endian 32 bits
    static constexpr const char* fileSuffix = ".msg";

private:
    struct Table;
    friend struct Table;
    int open(const std::string& clientId, const std::string& serverUri);
    int close();
    int put(const std::string& key, const std::string& data);
    int get(const std::string& key, char** buffer, int* length);
    int remove(const std::string& key);
    int keys(char*** keys, int* count);
    int clear();
    bool contains(const std::string& key);

    QString pathOf(const std::string& key) const;
    // Writes the message's file in full and syncs it before it takes the key's name; false with the
    // reason when any step fails, leaving no partial file behind.
    bool writeFile(const std::string& key, const std::string& data, std::string* reason) const;
    // The message in the file when its header matches it.
    bool readFile(const QString& path, std::string* data) const;
    // Writes what memory holds to the folder until a write fails.
    void moveMemoryToFolder();

    QString folder_;
    Events events_;
    std::unique_ptr<MQTTClient_persistence> table_;
    mutable std::mutex lock_;
    QString clientFolder_;
    std::set<std::string> fileKeys_;             // keys whose message is in the folder
    std::map<std::string, std::string> memory_;  // keys the folder refused, with their messages
    long long refused_ = 0;
    int unreadable_ = 0;
};
