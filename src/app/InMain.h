#pragma once
#include <QObject>

#include <deque>
#include <functional>
#include <mutex>
#include <utility>

// Runs calls on the GUI thread on behalf of any thread: widgets may only be touched there.
// Calls run in the order they were added, across all threads.
class InMain : public QObject {
    Q_OBJECT
public:
    explicit InMain(QObject* parent = nullptr);

    // Any thread. Queues the call and returns at once; it runs when the GUI event loop next does.
    void call(std::function<void()> function);

    template <class Function, class Argument, class... Arguments>
    void call(Function&& function, Argument&& argument, Arguments&&... arguments)
    {
        call(std::function<void()>([function = std::forward<Function>(function),
                                    argument = std::forward<Argument>(argument),
                                    ... arguments = std::forward<Arguments>(arguments)]() mutable {
            std::invoke(function, argument, arguments...);
        }));
    }

signals:
    void sig();

public slots:
    // GUI thread: runs queued calls from the front until the queue is empty.
    void execute_funs();

private:
    std::mutex queueMutex;
    std::deque<std::function<void()>> queue;  // guarded by queueMutex
};
