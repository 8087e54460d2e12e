/*
 * Keeps one current drawing context per thread; each scope puts back the one it replaced, so
 * scopes must end in reverse order.
 */
#include "KRDrawingContext.h"

namespace {
thread_local gfx::BitmapContext* t_current = nullptr;
}

gfx::BitmapContext* KRDrawingContext::current() { return t_current; }

KRDrawingContext::Scope::Scope(gfx::BitmapContext& context) : m_previous(t_current) { t_current = &context; }

KRDrawingContext::Scope::~Scope() { t_current = m_previous; }
