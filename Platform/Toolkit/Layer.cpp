/*
 * Keeps the layer tree consistent: a parent owns its sublayers, and each points back without
 * owning.
 */
#include "Toolkit/Layer.h"

#include <algorithm>

namespace tk {

Layer::~Layer() {
    for (auto& sub : m_sublayers) sub->m_superlayer = nullptr;
}

void Layer::addSublayer(Layer* layer) { insertSublayer_atIndex(layer, m_sublayers.size()); }

void Layer::insertSublayer_atIndex(Layer* layer, size_t index) {
    // Removal may drop the old parent's reference, perhaps the last one, so hold the layer
    // meanwhile.
    base::Ref<Layer> keep(*layer);
    layer->removeFromSuperlayer();
    // Clamped after removal, which shortens the list when the layer was already here.
    index = std::min(index, m_sublayers.size());
    m_sublayers.insert(m_sublayers.begin() + long(index), keep);
    layer->m_superlayer = this;
}

void Layer::removeFromSuperlayer() {
    Layer* parent = m_superlayer;
    if (!parent) return;
    m_superlayer = nullptr;
    auto& list = parent->m_sublayers;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const base::Ref<Layer>& l) { return l.ptr() == this; }),
               list.end());
}

}  // namespace tk
