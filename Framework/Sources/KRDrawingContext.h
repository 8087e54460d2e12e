#pragma once
// The context a view's drawRect draws into: set by whoever renders the view
// for the length of the call.

namespace gfx {
class BitmapContext;
}

class KRDrawingContext {
public:
    // The context being drawn into, or nothing outside a rendering.
    static gfx::BitmapContext* current();

    // Makes `context` current until the scope ends (nesting restores the outer one).
    class Scope {
    public:
        explicit Scope(gfx::BitmapContext& context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        gfx::BitmapContext* m_previous;
    };
};
