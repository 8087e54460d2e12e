#pragma once
// One card in the legacy card's list of linked cards: its kind, its name, its
// person and whether that person is shown unified. Equal infos hash alike.

#include "Base/Ref.h"
#include "KRUIPerson.h"

#include <mutex>
#include <optional>
#include <string>

class KRPersonLinkedInfo final : public base::Object {
public:
    static base::Ref<KRPersonLinkedInfo> make() { return base::adoptRef(new KRPersonLinkedInfo); }

    std::optional<std::string> type() const;
    void setType(std::optional<std::string> type);
    std::optional<std::string> name() const;
    void setName(std::optional<std::string> name);
    base::RefPtr<KRUIPerson> person() const;
    void setPerson(base::RefPtr<KRUIPerson> person);
    bool isUnified() const { return m_unified; }
    void setUnified(bool unified) { m_unified = unified; }

    bool isEqual(const base::Object* other) const override;
    size_t hash() const override;
    std::string description() const override;

private:
    KRPersonLinkedInfo() = default;
    mutable std::mutex m_lock;
    std::optional<std::string> m_type;
    std::optional<std::string> m_name;
    base::RefPtr<KRUIPerson> m_person;
    bool m_unified = false;
};
