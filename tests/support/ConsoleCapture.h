#pragma once
// std::cout into a string for the life of the object, so a test can check what the code printed.
// Worker threads print too (a polling thread's warnings), so the string is read and written under
// a lock.
#include <QString>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

namespace testsupport {

class ConsoleCapture {
public:
    ConsoleCapture() : previous_(std::cout.rdbuf(&buffer_)) { }
    ~ConsoleCapture() { std::cout.rdbuf(previous_); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Everything printed since the start or the last take().
    QString text() const { return QString::fromStdString(buffer_.text()); }
    // text(), and starts over empty.
    QString take() { return QString::fromStdString(buffer_.take()); }
    int count(const QString& needle) const { return text().count(needle); }

private:
    // No put area: every write reaches xsputn or overflow, under the lock.
    class LockedBuffer : public std::streambuf {
    public:
        std::string text() const
        {
            std::lock_guard<std::mutex> guard(mutex_);
            return text_;
        }
        std::string take()
        {
            std::lock_guard<std::mutex> guard(mutex_);
            std::string taken;
            taken.swap(text_);
            return taken;
        }

    protected:
        std::streamsize xsputn(const char* data, std::streamsize size) override
        {
            std::lock_guard<std::mutex> guard(mutex_);
            text_.append(data, size_t(size));
            return size;
        }
        int_type overflow(int_type character) override
        {
            if (traits_type::eq_int_type(character, traits_type::eof()))
                return traits_type::not_eof(character);
            std::lock_guard<std::mutex> guard(mutex_);
            text_.push_back(traits_type::to_char_type(character));
            return character;
        }

    private:
        mutable std::mutex mutex_;
        std::string text_;
    };

    LockedBuffer buffer_;
    std::streambuf* previous_;
};

}  // namespace testsupport
