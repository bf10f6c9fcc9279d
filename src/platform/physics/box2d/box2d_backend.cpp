#include <box2d/box2d.h>

#include "platform/core/assert.h"
#include "platform/physics/overlap_backend.h"

namespace platform {
namespace {

bool sameGeometry(const PlacedShape& a, const PlacedShape& b) {
    return a.kind == b.kind && a.center == b.center && a.halfSize == b.halfSize &&
           a.radius == b.radius;
}

class Box2dOverlapBackend final : public OverlapBackend, private b2ContactFilter {
public:
    Box2dOverlapBackend() {
        world_.SetContactFilter(this);
        world_.SetAllowSleeping(false);
        world_.SetContinuousPhysics(false);
    }

    ProxyId create(std::uintptr_t owner, const PlacedShape& shape) override {
        ProxyId id;
        if (free_.empty()) {
            id = static_cast<ProxyId>(proxies_.size());
            proxies_.emplace_back();
        } else {
            id = free_.back();
            free_.pop_back();
        }
        Proxy& p = proxies_[id];
        p.owner = owner;
        p.shape = shape;
        // Only pairs with a dynamic body make contacts; nothing falls, sleeps or is pushed
        // because every fixture is a sensor and gravity is zero.
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(shape.origin.x, shape.origin.y);
        def.angle = shape.angle;
        def.allowSleep = false;
        def.gravityScale = 0;
        p.body = world_.CreateBody(&def);
        attachFixture(id);
        return id;
    }

    void place(ProxyId id, const PlacedShape& shape) override {
        Proxy& p = proxies_[id];
        if (shape == p.shape) {
            return;  // resting zones cost nothing
        }
        const bool reshaped = !sameGeometry(shape, p.shape);
        p.shape = shape;
        // A shape that grows or shrinks (a scale tween) keeps its fixture: sensors have no
        // mass to update, and placing the body below refits its broad-phase box.
        if (reshaped && !(p.fixture && reshapeInPlace(p))) {
            if (p.fixture) {
                p.body->DestroyFixture(p.fixture);
                p.fixture = nullptr;
            }
            attachFixture(id);
        }
        p.body->SetTransform(b2Vec2(shape.origin.x, shape.origin.y), shape.angle);
    }

    void destroy(ProxyId id) override {
        Proxy& p = proxies_[id];
        PLATFORM_ASSERT(p.body, "destroying a physics proxy twice");
        world_.DestroyBody(p.body);
        p = Proxy{};
        free_.push_back(id);
    }

    void update() override {
        // A zero time step updates contacts without integrating: the bodies are placed, never
        // simulated.
        world_.Step(0, 1, 1);
    }

    void touchingPairs(std::vector<std::pair<ProxyId, ProxyId>>& out) override {
        for (b2Contact* c = world_.GetContactList(); c; c = c->GetNext()) {
            if (c->IsTouching()) {
                out.emplace_back(idOf(c->GetFixtureA()), idOf(c->GetFixtureB()));
            }
        }
    }

private:
    struct Proxy {
        b2Body* body = nullptr;
        b2Fixture* fixture = nullptr;
        std::uintptr_t owner = 0;
        PlacedShape shape;
    };

    static ProxyId idOf(b2Fixture* f) { return static_cast<ProxyId>(f->GetUserData().pointer); }

    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        return proxies_[idOf(a)].owner != proxies_[idOf(b)].owner;
    }

    /// Gives the proxy's fixture its new shape of the same kind; false when it needs a new one.
    static bool reshapeInPlace(Proxy& p) {
        if (p.shape.empty()) {
            return false;
        }
        b2Shape* shape = p.fixture->GetShape();
        if (p.shape.kind == PlacedShape::Kind::box && shape->GetType() == b2Shape::e_polygon) {
            static_cast<b2PolygonShape*>(shape)->SetAsBox(
                p.shape.halfSize.x, p.shape.halfSize.y, b2Vec2(p.shape.center.x, p.shape.center.y),
                0);
            return true;
        }
        if (p.shape.kind == PlacedShape::Kind::circle && shape->GetType() == b2Shape::e_circle) {
            auto* circle = static_cast<b2CircleShape*>(shape);
            circle->m_p.Set(p.shape.center.x, p.shape.center.y);
            circle->m_radius = p.shape.radius;
            return true;
        }
        return false;
    }

    void attachFixture(ProxyId id) {
        Proxy& p = proxies_[id];
        if (p.shape.empty()) {
            return;
        }
        b2PolygonShape box;
        b2CircleShape circle;
        b2FixtureDef def;
        if (p.shape.kind == PlacedShape::Kind::box) {
            box.SetAsBox(p.shape.halfSize.x, p.shape.halfSize.y,
                         b2Vec2(p.shape.center.x, p.shape.center.y), 0);
            def.shape = &box;
        } else {
            circle.m_p.Set(p.shape.center.x, p.shape.center.y);
            circle.m_radius = p.shape.radius;
            def.shape = &circle;
        }
        def.isSensor = true;
        def.density = 0;
        def.userData.pointer = id;
        p.fixture = p.body->CreateFixture(&def);
    }

    b2World world_{b2Vec2(0, 0)};
    std::vector<Proxy> proxies_;
    std::vector<ProxyId> free_;
};

}  // namespace

std::unique_ptr<OverlapBackend> makeBox2dOverlapBackend() {
    return std::make_unique<Box2dOverlapBackend>();
}

}  // namespace platform
