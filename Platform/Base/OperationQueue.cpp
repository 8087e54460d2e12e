/*
 * Hands queued operations to worker threads that are started on demand and share one State. Adding
 * appends to `queued`, starts threads up to the limit and wakes them; a worker takes the front
 * entry, keeps it in `running` while main() runs, then reports through finishedOne(). One mutex
 * guards the lists and counters. Workers let it go around main(), cancelledBeforeStart() and the
 * drop of their own reference, so that such code can take the lock itself.
 */
#include "Base/OperationQueue.h"

#include "Base/Assert.h"

namespace base {

Ref<BlockOperation> BlockOperation::blockOperationWithBlock(std::function<void(BlockOperation&)> block) {
    return adoptRef(new BlockOperation(std::move(block)));
}

void BlockOperation::main() {
    if (m_block) m_block(*this);
}

struct OperationQueue::State {
    mutable std::mutex lock;
    std::condition_variable workAvailable;
    std::condition_variable idle;
    std::deque<Ref<Operation>> queued;
    std::vector<Ref<Operation>> running;
    std::vector<std::thread> workers;
    // Workers holding an operation, from taking it off `queued` until their reference is dropped.
    // While that operation is in neither list, this count is what keeps isIdle() false.
    size_t busyWorkers = 0;
    int maxConcurrent = 1;
    bool stopping = false;
    ThreadOptions options;

    void work() {
        Thread::applyScheduling(options);
        std::unique_lock g(lock);
        for (;;) {
            // The limit counts `running`, not threads: with a limit of 2 and two operations
            // running, a third worker stays here even though work is queued. Stopping ends the
            // wait regardless of the limit.
            workAvailable.wait(g, [&] { return stopping || (!queued.empty() && int(running.size()) < maxConcurrent); });
            if (stopping && queued.empty()) return;
            RefPtr<Operation> operation = queued.front().ptr();
            queued.pop_front();
            ++busyWorkers;
            if (operation->isCancelled()) {
                g.unlock();
                finishWithoutRunning(*operation);
                operation = nullptr;
                g.lock();
                finishedOne();
                continue;
            }
            running.push_back(*operation);
            operation->m_state.store(Operation::State::Executing, std::memory_order_release);
            g.unlock();
            operation->main();
            operation->m_state.store(Operation::State::Finished, std::memory_order_release);
            g.lock();
            // The local reference still holds the operation, so erasing the entry cannot run its
            // destructor under the lock.
            for (auto it = running.begin(); it != running.end(); ++it) {
                if (it->ptr() == operation.get()) {
                    running.erase(it);
                    break;
                }
            }
            // The last reference may go here; drop it before anyone hears that all is done.
            g.unlock();
            operation = nullptr;
            g.lock();
            finishedOne();
        }
    }

    // Never started: finished without running, and told so.
    static void finishWithoutRunning(Operation& operation) {
        operation.m_state.store(Operation::State::Finished, std::memory_order_release);
        operation.cancelledBeforeStart();
    }

    // With the lock held, once a worker has let go of its operation.
    void finishedOne() {
        --busyWorkers;
        workAvailable.notify_all();
        if (isIdle()) idle.notify_all();
    }
    bool isIdle() const { return queued.empty() && running.empty() && busyWorkers == 0; }
};

OperationQueue::OperationQueue(ThreadOptions workerOptions) : m_state(std::make_shared<State>()) {
    m_state->options = std::move(workerOptions);
}

Ref<OperationQueue> OperationQueue::create(ThreadOptions workerOptions) {
    return adoptRef(new OperationQueue(std::move(workerOptions)));
}

OperationQueue::~OperationQueue() {
    std::vector<std::thread> workers;
    std::deque<Ref<Operation>> dropped;
    {
        std::lock_guard g(m_state->lock);
        for (auto& op : m_state->queued) op->cancel();
        for (auto& op : m_state->running) op->cancel();
        dropped.swap(m_state->queued);
        m_state->stopping = true;
        // Taken out here and joined outside the lock, since a worker needs the lock to remove its
        // operation from `running` and to see `stopping`.
        workers.swap(m_state->workers);
    }
    m_state->workAvailable.notify_all();
    for (auto& w : workers) w.join();
    // After what ran, so that what they tell comes in queue order.
    for (auto& op : dropped) State::finishWithoutRunning(*op);
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
    {
        std::lock_guard g(m_state->lock);
        // A limit of 0 would never let a worker past its wait for work, so 0 and negative counts
        // become 1.
        m_state->maxConcurrent = count < 1 ? 1 : count;
    }
    startWorkersIfNeeded();
    m_state->workAvailable.notify_all();
}

int OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard g(m_state->lock);
    return m_state->maxConcurrent;
}

void OperationQueue::startWorkersIfNeeded() {
    std::lock_guard g(m_state->lock);
    // With a limit of 4, one operation running and two queued, three threads are wanted. Threads
    // are only added here; lowering the limit leaves the surplus waiting.
    size_t wanted = std::min(size_t(m_state->maxConcurrent), m_state->queued.size() + m_state->running.size());
    while (m_state->workers.size() < wanted) m_state->workers.emplace_back([state = m_state] { state->work(); });
}

void OperationQueue::addOperation(Ref<Operation> operation) {
    {
        std::lock_guard g(m_state->lock);
        KR_ASSERT(!operation->isExecuting() && !operation->isFinished(), "An operation runs only once");
        // Covers an operation added twice before it starts, whose state is still Ready and passes
        // the check above.
        for (const auto& op : m_state->queued) KR_ASSERT(op.ptr() != operation.ptr(), "An operation runs only once");
        m_state->queued.push_back(std::move(operation));
    }
    startWorkersIfNeeded();
    m_state->workAvailable.notify_all();
}

Ref<BlockOperation> OperationQueue::addOperationWithBlock(std::function<void(BlockOperation&)> block) {
    Ref<BlockOperation> operation = BlockOperation::blockOperationWithBlock(std::move(block));
    addOperation(operation);
    return operation;
}

void OperationQueue::cancelAllOperations() {
    std::lock_guard g(m_state->lock);
    for (auto& op : m_state->queued) op->cancel();
    for (auto& op : m_state->running) op->cancel();
}

std::vector<Ref<Operation>> OperationQueue::operations() const {
    std::lock_guard g(m_state->lock);
    std::vector<Ref<Operation>> out(m_state->running.begin(), m_state->running.end());
    out.insert(out.end(), m_state->queued.begin(), m_state->queued.end());
    return out;
}

size_t OperationQueue::operationCount() const {
    std::lock_guard g(m_state->lock);
    // A cancelled operation that is just being told so is in neither list, so this can be 0 while
    // waitUntilAllOperationsAreFinished() still blocks.
    return m_state->running.size() + m_state->queued.size();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock g(m_state->lock);
    // Called from a worker, the wait could never end: that worker's own operation keeps
    // busyWorkers above 0.
    for (const auto& worker : m_state->workers)
        KR_ASSERT(worker.get_id() != std::this_thread::get_id(), "An operation cannot wait for its own queue");
    m_state->idle.wait(g, [&] { return m_state->isIdle(); });
}

}  // namespace base
