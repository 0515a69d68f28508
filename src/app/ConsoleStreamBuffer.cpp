/*
 * Collects characters under the calling thread's id until sync passes that thread's text on as one
 * string; flushAll does it for the remaining threads.
 */
#include "ConsoleStreamBuffer.h"

ConsoleStreamBuffer::ConsoleStreamBuffer(Sink sink) : sink(std::move(sink)) { }

ConsoleStreamBuffer::int_type ConsoleStreamBuffer::overflow(int_type ch)
{
    // End-of-file carries no character to store, and not_eof returns a value the stream doesn't
    // take for a failure.
    if (traits_type::eq_int_type(ch, traits_type::eof()))
        return traits_type::not_eof(ch);
    std::lock_guard<std::mutex> guard(mutex);
    pending[std::this_thread::get_id()].push_back(traits_type::to_char_type(ch));
    return ch;
}

std::streamsize ConsoleStreamBuffer::xsputn(const char_type* text, std::streamsize count)
{
    std::lock_guard<std::mutex> guard(mutex);
    pending[std::this_thread::get_id()].append(text, size_t(count));
    return count;
}

int ConsoleStreamBuffer::sync()
{
    std::lock_guard<std::mutex> guard(mutex);
    const auto found = pending.find(std::this_thread::get_id());
    if (found == pending.end())
        return 0;
    const std::string text = std::move(found->second);
    // Erasing the entry keeps ended threads from piling up in the map.
    pending.erase(found);
    if (!text.empty())
        sink(text);
    return 0;
}

void ConsoleStreamBuffer::flushAll()
{
    std::lock_guard<std::mutex> guard(mutex);
    for (const auto& [thread, text] : pending)
        if (!text.empty())
            sink(text);
    pending.clear();
}
