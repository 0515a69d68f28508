#include "InMain.h"

InMain::InMain(QObject* parent) : QObject(parent)
{
    // Queued even when emitted on the GUI thread: a call never runs inside its caller.
    connect(this, &InMain::sig, this, &InMain::execute_funs, Qt::QueuedConnection);
}

void InMain::call(std::function<void()> function)
{
    {
        std::lock_guard<std::mutex> guard(queueMutex);
        queue.push_back(std::move(function));
    }
    emit sig();
}

void InMain::execute_funs()
{
    for (;;) {
        std::function<void()> function;
        {
            std::lock_guard<std::mutex> guard(queueMutex);
            if (queue.empty())
                return;
            function = std::move(queue.front());
            queue.pop_front();
        }
        // Run unlocked: a call may queue further calls.
        function();
    }
}
