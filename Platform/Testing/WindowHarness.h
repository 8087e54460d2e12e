#pragma once
// The window of a test that shows screens: a key window the size of the
// screen, the driver over it, and one teardown that closes everything shown.
//
//   WindowHarness  the window, the driver and close(); a fixture holds one
//                  from its SetUp to its TearDown (ToolkitTest does).
//   WindowTest<F>  fixture F (KRTest, DatabaseHandleTest, ContactListTest, …)
//                  with a harness: `window` and `driver` for the test, its
//                  objects let go in releaseTestObjects() once the window is
//                  empty, and the harness closed before F's own teardown.
//
// Depends on the toolkit only, so that any layer's fixture can hold one.

#include "Base/Ref.h"
#include "Toolkit/Window.h"

#include <functional>
#include <memory>
#include <optional>

namespace testing_support {

class ToolkitDriver;

class WindowHarness {
public:
    WindowHarness();
    ~WindowHarness();
    WindowHarness(const WindowHarness&) = delete;
    WindowHarness& operator=(const WindowHarness&) = delete;

    tk::Window& window() { return *m_window; }
    ToolkitDriver& driver() { return *m_driver; }
    bool isOpen() const { return m_window != nullptr; }

    // Closes everything the test showed, in this order: every alert, sheet
    // and popover; editing ends; what the root controller presents is
    // dismissed (unanimated); the window loses its root and every view;
    // `settle` lets what that started finish; `release` lets the test drop
    // what it holds; `settle` again; the driver and the window go, work still
    // queued is dropped and the keyboard is put back as it starts. Without a
    // `settle`, the run loop runs what is due. Closing twice does nothing.
    void close(const std::function<void()>& release = {}, const std::function<void()>& settle = {});

private:
    base::RefPtr<tk::Window> m_window;
    std::unique_ptr<ToolkitDriver> m_driver;
};

template <typename Fixture> class WindowTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        m_harness.emplace();
        window = &m_harness->window();
        driver = &m_harness->driver();
    }
    void TearDown() override {
        if (m_harness) {
            m_harness->close([this] { releaseTestObjects(); }, [this] { settleForTearDown(); });
            m_harness.reset();
        }
        window = nullptr;
        driver = nullptr;
        Fixture::TearDown();
    }
    // Lets go of what the test holds; runs once the window is empty.
    virtual void releaseTestObjects() {}
    // Lets due work finish between the steps of the teardown.
    virtual void settleForTearDown() { this->runUntilIdle(); }

    WindowHarness& harness() { return *m_harness; }

    tk::Window* window = nullptr;
    ToolkitDriver* driver = nullptr;

private:
    std::optional<WindowHarness> m_harness;
};

}  // namespace testing_support
