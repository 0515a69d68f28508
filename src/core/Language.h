#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <mutex>
#include <vector>

// The language table: keyword -> text in English, German or Chinese, with the build edition's
// device and organisation names put in place of the maker's.
class Language {
public:
    // The shared instance. The first call reads the table; later calls ignore their argument.
    static Language& instance(int distributor = -1);
    // A separate table, for tests and tools; the application uses instance().
    Language(int distributor, const QString& csvPath);

    QString translate(const QString& keyword) const;
    QStringList translate(const QStringList& keywords) const;
    // The keyword's text in each of the three languages, in column order: what a control must
    // have room for whichever language is chosen.
    QStringList translations(const QString& keyword) const;
    QString ParseKeyword(const QString& keyword) const;
    std::vector<QStringList> read_csv_file();

    // False when the table could not be read: the program cannot run without it.
    bool loaded() const { return loaded_; }
    QString loadError() const { return loadError_; }
    QString filePathLanguages() const { return filePath_; }

    QString hardwareName() const;
    void setHardwareName(const QString& name);

    std::atomic<int> current_language{1};         // 1 English, 2 German, 3 Chinese
    std::atomic<int> current_connection_type{2};  // 1 serial, 2 TCP
    const int current_distributor;

    static const std::array<QString, 3> name_distributor;
    static const std::array<QString, 3> contact_distributor;
    static const std::array<QString, 3> device_name;
    static const std::array<QString, 3> info_figures;

    std::vector<QStringList> rows;
    QStringList all_key_words;

private:
    QString translateOne(const QString& keyword) const;
    QString translateIn(const QString& keyword, int column) const;

    QString filePath_;
    bool loaded_ = false;
    QString loadError_;
    QHash<QString, int> firstRow_;  // keyword -> index of its first row

    mutable std::mutex hardwareNameMutex_;
    QString HardwareName = "MIX00";  // guarded by hardwareNameMutex_
};
