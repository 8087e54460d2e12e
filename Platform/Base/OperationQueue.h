#pragma once
// Operations run on worker threads by an operation queue, at most N at a time,
// in the order they were added. An operation checks isCancelled() as it works;
// results go back to the main thread through base::MainQueue::async, which the
// operation does itself.
//
// The queue keeps an operation until it has finished; a cancelled operation
// that has not started is dropped without running main() (it is told through
// cancelledBeforeStart()). Destroying the queue cancels what is queued and
// waits for what runs.

#include "Base/Ref.h"
#include "Base/Thread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace base {

class Operation : public Object {
public:
    bool isCancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    bool isExecuting() const { return m_state.load(std::memory_order_acquire) == State::Executing; }
    bool isFinished() const { return m_state.load(std::memory_order_acquire) == State::Finished; }
    // Marks the operation cancelled; what it does about it is up to main().
    void cancel() { m_cancelled.store(true, std::memory_order_release); }

    // The work, on a worker thread.
    virtual void main() = 0;
    // Called instead of main() for an operation the queue drops because it was
    // cancelled before it started: on the worker, or on the thread destroying
    // the queue once what ran has ended. The operation is finished by then.
    virtual void cancelledBeforeStart() {}

protected:
    Operation() = default;

private:
    friend class OperationQueue;
    enum class State { Ready, Executing, Finished };
    std::atomic<bool> m_cancelled{false};
    std::atomic<State> m_state{State::Ready};
};

// An operation made of a function, which gets the operation to ask isCancelled().
class BlockOperation final : public Operation {
public:
    static Ref<BlockOperation> blockOperationWithBlock(std::function<void(BlockOperation&)> block);
    void main() override;

private:
    explicit BlockOperation(std::function<void(BlockOperation&)> block) : m_block(std::move(block)) {}
    std::function<void(BlockOperation&)> m_block;
};

class OperationQueue final : public Object {
public:
    static Ref<OperationQueue> create(ThreadOptions workerOptions = {});
    ~OperationQueue() override;

    // At most this many operations run at once (at least 1; default 1).
    void setMaxConcurrentOperationCount(int count);
    int maxConcurrentOperationCount() const;

    void addOperation(Ref<Operation> operation);
    Ref<BlockOperation> addOperationWithBlock(std::function<void(BlockOperation&)> block);
    // Cancels every operation queued or running.
    void cancelAllOperations();
    // The operations queued or running, in order.
    std::vector<Ref<Operation>> operations() const;
    size_t operationCount() const;
    // Blocks until every operation has finished (never from an operation).
    void waitUntilAllOperationsAreFinished();

    struct State;

private:
    explicit OperationQueue(ThreadOptions workerOptions);
    void startWorkersIfNeeded();
    std::shared_ptr<State> m_state;
};

}  // namespace base
