#include "platform/physics/physics_world.h"

#include <algorithm>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"

namespace platform {

struct PhysicsWorld::Entry {
    std::uint64_t serial = 0;
    Ref<Collider> collider;
    const Collider* identity = nullptr;  // for lookups only; may dangle once removed
    OverlapBackend::ProxyId proxy = 0;
    bool removed = false;
    bool retiring = false;  // removed before the current step began
    std::unique_ptr<SceneObject> standInObject;
    Collider* standIn = nullptr;
};

namespace {

bool enabledFirst(const auto& p, const auto& q) {
    return p.a->serial != q.a->serial ? p.a->serial < q.a->serial : p.b->serial < q.b->serial;
}

}  // namespace

PhysicsWorld::PhysicsWorld(World& world) : world_(world), backend_(makeBox2dOverlapBackend()) {
    world_.setPhysics(this);
    world_.setService<PhysicsWorld>(this);
    const auto join = [this](auto& self, SceneObject& o) -> void {
        if (!o.activeInHierarchy()) {
            return;
        }
        for (const auto& c : o.components()) {
            if (auto* collider = componentAs<Collider>(c.get()); collider && c->enabled()) {
                add(*collider);
            }
        }
        for (std::size_t i = 0; i < o.childCount(); ++i) {
            self(self, *o.child(i));
        }
    };
    for (const auto& root : world_.roots()) {
        join(join, *root);
    }
}

PhysicsWorld::~PhysicsWorld() {
    world_.setPhysics(nullptr);
    world_.setService<PhysicsWorld>(nullptr);
}

// Membership ---------------------------------------------------------------------------------

void PhysicsWorld::add(Collider& collider) {
    if (const auto it = live_.find(&collider); it != live_.end()) {
        if (it->second->collider) {
            return;
        }
        drop(*it->second);  // a collider deleted unseen, whose address came round again
    }
    auto entry = std::make_unique<Entry>();
    entry->serial = nextSerial_++;
    entry->collider = &collider;
    entry->identity = &collider;
    entry->proxy =
        backend_->create(reinterpret_cast<std::uintptr_t>(&collider.object()), collider.placed());
    if (byProxy_.size() <= entry->proxy) {
        byProxy_.resize(entry->proxy + 1);
    }
    byProxy_[entry->proxy] = entry.get();
    live_.emplace(&collider, entry.get());
    entries_.push_back(std::move(entry));
}

void PhysicsWorld::remove(Collider& collider) {
    if (const auto it = live_.find(&collider); it != live_.end()) {
        drop(*it->second);
    }
}

void PhysicsWorld::drop(Entry& entry) {
    // The entry stays until the next step has turned its contacts into exits.
    entry.removed = true;
    backend_->destroy(entry.proxy);
    byProxy_[entry.proxy] = nullptr;
    live_.erase(entry.identity);
}

void PhysicsWorld::destroying(Collider& collider) {
    remove(collider);
    for (const auto& entry : entries_) {
        if (entry->identity != &collider || entry->standIn) {
            continue;
        }
        const bool touching = std::any_of(touching_.begin(), touching_.end(), [&](const Pair& p) {
            return p.a == entry.get() || p.b == entry.get();
        });
        if (!touching) {
            continue;
        }
        const SceneObject& o = collider.object();
        auto standInObject = std::make_unique<SceneObject>(world_, o.name());
        standInObject->setTag(o.tag());
        standInObject->setLocalPosition(o.position());
        standInObject->setLocalEulerAngles(o.eulerAngles());
        standInObject->setLocalScale(o.lossyScale());
        // Outside the scene no hook runs: the copy neither joins the physics nor gets calls.
        auto* standIn = dynamic_cast<Collider*>(&standInObject->addComponent(collider.type()));
        if (!standIn) {
            continue;
        }
        collider.copySettingsTo(*standIn);
        standIn->setEnabled(false);
        standInObject->setActive(false);
        entry->standIn = standIn;
        entry->standInObject = std::move(standInObject);
    }
}

// The step -------------------------------------------------------------------------------------

void PhysicsWorld::step(World& /*world*/, float /*fixedDeltaTime*/) {
    for (const auto& entry : entries_) {
        entry->retiring = entry->removed;
        if (entry->removed) {
            continue;
        }
        if (Collider* c = entry->collider.get()) {
            backend_->place(entry->proxy, c->placed());
        } else {
            drop(*entry);  // deleted without its disable hook; nothing to place
            entry->retiring = true;
        }
    }
    backend_->update();

    collectTouching(current_);
    exits_.clear();
    enters_.clear();
    stays_.clear();
    // Both lists are in enabling order: one merge pass sorts every pair into its event.
    auto was = touching_.begin();
    auto now = current_.begin();
    while (was != touching_.end() || now != current_.end()) {
        if (now == current_.end() || (was != touching_.end() && enabledFirst(*was, *now))) {
            exits_.push_back(*was++);
        } else if (was == touching_.end() || enabledFirst(*now, *was)) {
            enters_.push_back(*now++);
        } else if (was->trigger != now->trigger) {
            // A trigger flag changed during the overlap: the old contact ends, a new one begins.
            exits_.push_back(*was++);
            enters_.push_back(*now++);
        } else {
            stays_.push_back(*now++);
            ++was;
        }
    }
    std::swap(touching_, current_);

    // Exits first: an object passing from one zone into an overlapping one that means the same
    // ends the step with the state of the zone it is in.
    for (const Pair& p : exits_) {
        if (p.trigger) {
            deliver(p, &Component::onTriggerExit);
        }
    }
    for (const Pair& p : enters_) {
        deliver(p, p.trigger ? &Component::onTriggerEnter : &Component::onCollisionEnter);
    }
    for (const Pair& p : stays_) {
        if (p.trigger) {
            deliver(p, &Component::onTriggerStay);
        }
    }

    std::erase_if(entries_, [](const auto& e) { return e->retiring; });
}

void PhysicsWorld::collectTouching(std::vector<Pair>& out) {
    out.clear();
    proxyPairs_.clear();
    backend_->touchingPairs(proxyPairs_);
    for (const auto& [idA, idB] : proxyPairs_) {
        Entry* a = byProxy_[idA];
        Entry* b = byProxy_[idB];
        if (!a || !b) {
            continue;
        }
        if (b->serial < a->serial) {
            std::swap(a, b);
        }
        out.push_back({a, b, a->collider->isTrigger || b->collider->isTrigger});
    }
    std::sort(out.begin(), out.end(), enabledFirst<Pair, Pair>);
}

void PhysicsWorld::deliver(const Pair& pair, Hook hook) {
    deliverTo(*pair.a, *pair.b, hook);
    deliverTo(*pair.b, *pair.a, hook);
}

void PhysicsWorld::deliverTo(Entry& self, Entry& other, Hook hook) {
    Collider* receiver = self.collider.get();
    Collider* from = other.collider ? other.collider.get() : other.standIn;
    if (!receiver || !from) {
        return;
    }
    // Hooks may add components (appended, not heard until the next delivery) but cannot
    // delete any before the frame ends, so indices into the list stay good.
    const auto& components = receiver->object().components();
    const std::size_t count = components.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = components[i].get();
        if (c->started() && c->activeAndEnabled()) {
            (c->*hook)(*from);
        }
    }
}

// Queries ----------------------------------------------------------------------------------------

std::vector<Collider*> PhysicsWorld::collidersAt(Vec2 point) const {
    struct Hit {
        Collider* collider;
        float z;
        std::uint64_t serial;
    };
    std::vector<Hit> hits;
    for (const auto& entry : entries_) {
        Collider* c = entry->removed ? nullptr : entry->collider.get();
        if (c && c->overlapsPoint(point)) {
            hits.push_back({c, c->object().position().z, entry->serial});
        }
    }
    std::sort(hits.begin(), hits.end(), [](const Hit& p, const Hit& q) {
        return p.z != q.z ? p.z < q.z : p.serial > q.serial;
    });
    std::vector<Collider*> out;
    out.reserve(hits.size());
    for (const Hit& h : hits) {
        out.push_back(h.collider);
    }
    return out;
}

}  // namespace platform
