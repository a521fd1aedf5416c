// sim::Instrument, between a received command and its reply: scripted faults,
// handlers, and text frames around replies or on their own.
#include "sim/instrument_impl.h"

#include <algorithm>
#include <cstdio>

namespace sim {

namespace {

// Every rule of the command counts the occurrence; the ones ready to apply
// are returned in the order they were added.
template <class R>
std::vector<R *> matching(std::vector<R> &rules, Cmd c)
{
    std::vector<R *> ready;
    for (auto &r : rules) {
        // Rules for Cmd::ANY match every command.
        if (r.cmd != c && r.cmd != Cmd::ANY)
            continue;
        if (r.step())
            ready.push_back(&r);
    }
    return ready;
}

// Rules with times 0 are never removed. Erasing shifts later elements, so pointers to rules after
// r are stale afterwards.
template <class R>
void consume(std::vector<R> &rules, R *r)
{
    if (!r->forever && --r->remaining == 0)
        rules.erase(rules.begin() + (r - rules.data()));
}

} // namespace

void Instrument::Impl::dispatch(std::unique_lock<std::mutex> &lk, Cmd c, const Bytes &payload, const Bytes &block)
{
    // occ is the 1-based count of this command, this occurrence included. notify_all wakes threads
    // waiting on the counts.
    const unsigned occ = ++counts[static_cast<std::uint16_t>(c)];
    cv.notify_all();

    std::optional<Fault> fault;
    {
        auto ready = matching(faults, c);
        if (!ready.empty()) {
            // Only the earliest-added ready fault applies. Other matching rules have still counted
            // this occurrence toward their skip.
            fault = ready.front()->fault;
            consume(faults, ready.front());
        }
    }
    std::vector<std::pair<std::string, std::uint16_t>> before, after;
    {
        auto ready = matching(texts, c);
        // Consume from the back so that pointers stay valid.
        for (auto it = ready.rbegin(); it != ready.rend(); ++it) {
            // Walking backwards and inserting at the front keeps the order the rules were added.
            // Example: ready A and B go in as B, then A in front of it, giving A, B.
            auto &list = (*it)->when == When::BeforeReply ? before : after;
            list.emplace(list.begin(), (*it)->text, (*it)->arg);
            consume(texts, *it);
        }
    }

    // When the fault says the command is not executed, no handler or builtin runs and the reply is
    // silence.
    const bool exec = fault ? fault->executes() : true;
    Reply r;
    if (exec) {
        Handler h;
        auto hi = handlers.find(static_cast<std::uint16_t>(c));
        // A handler for Cmd::ANY serves every command that has no handler of its own.
        if (hi == handlers.end())
            hi = handlers.find(static_cast<std::uint16_t>(Cmd::ANY));
        if (hi != handlers.end())
            h = hi->second;
        if (h) {
            Request req;
            req.cmd = c;
            req.payload = payload;
            // The handler's args leave out the type and code bytes (typed commands) or the code
            // byte (untyped ones).
            req.args = isTyped(c) ? Bytes(payload.begin() + 2, payload.end())
                                  : Bytes(payload.begin() + 1, payload.end());
            req.occurrence = occ;
            req.flashBlock = block;
            // The lock is released so a handler can call public Instrument methods, which take
            // SIM_LOCK, without deadlock.
            lk.unlock();
            try {
                r = h(req);
            } catch (const std::exception &ex) {
                r = Reply::silence();
                lk.lock();
                event(std::string("handler threw: ") + ex.what());
                lk.unlock();
            } catch (...) {
                r = Reply::silence();
            }
            lk.lock();
            // The instrument may have stopped or hung up while the handler ran. The reply is then
            // discarded.
            if (stop || hung)
                return;
            // fallThrough takes the builtin reply but keeps any fault the handler attached.
            if (r.fallThrough) {
                auto keepFault = r.fault;
                r = builtin(c, payload, block);
                if (keepFault)
                    r.fault = keepFault;
            }
        } else {
            r = builtin(c, payload, block);
        }
    } else {
        r = Reply::silence();
    }

    // A scripted fault takes precedence over one carried by the reply.
    if (!fault && r.fault)
        fault = r.fault;
    std::string note;
    std::vector<std::size_t> pieces;
    int gap = 0;
    int delay = 0;
    if (fault)
        applyFault(r, *fault, c, note, pieces, gap, delay);

    if (!before.empty() || !after.empty()) {
        std::vector<Reply::Item> items;
        for (auto &t : before)
            items.push_back(Reply::Item{true, wire::textPayload(t.first, t.second)});
        items.insert(items.end(), r.items.begin(), r.items.end());
        for (auto &t : after)
            items.push_back(Reply::Item{true, wire::textPayload(t.first, t.second)});
        r.items = std::move(items);
    }
    // With nothing to send, nothing is queued. Only a fault's note is reported.
    if (r.items.empty() && !r.hangUp) {
        if (!note.empty())
            event("no reply to " + cmdName(c) + ":" + note);
        return;
    }
    enqueue(r, note, delay, pieces, gap);
}

// Changes the reply according to the fault's kind, then applies a bad checksum, a raw prefix, a
// delay and a split as asked. Each note starts with a space, which enqueue relies on.
void Instrument::Impl::applyFault(Reply &r, const Fault &f, Cmd c, std::string &note,
                                  std::vector<std::size_t> &pieces, int &gap, int &delay)
{
    const bool typed = isTyped(c);
    switch (f.reply) {
    case Fault::Reply::Normal:
        break;
    case Fault::Reply::Nack:
        r.items.clear();
        r.items.push_back(Reply::Item{true, typed ? Bytes{wire::kFrameTypeCommand, wire::kNack}
                                                  : Bytes{wire::kNack}});
        note += " [fault: NACK]";
        break;
    case Fault::Reply::WrongCode: {
        // The loop keeps the last item that looks like a command reply. Its code byte is replaced
        // with f.code; without such an item, a reply with that code is appended.
        Reply::Item *target = nullptr;
        for (auto &it : r.items) {
            if (!it.framed || it.bytes.empty())
                continue;
            if (typed ? (it.bytes.size() >= 2 && it.bytes[0] == wire::kFrameTypeCommand)
                      : it.bytes[0] != wire::kFrameTypeText)
                target = &it;
        }
        if (target)
            target->bytes[typed ? 1 : 0] = f.code;
        else
            r.items.push_back(Reply::Item{true, typed ? Bytes{wire::kFrameTypeCommand, f.code}
                                                      : Bytes{f.code}});
        char buf[48];
        // 48 bytes hold the fixed text plus two hex digits.
        std::snprintf(buf, sizeof buf, " [fault: wrong code %02X]", f.code);
        note += buf;
        break;
    }
    case Fault::Reply::Silence:
        r.items.clear();
        note += " [fault: silence]";
        break;
    case Fault::Reply::HangUp:
        r.items.clear();
        r.hangUp = true;
        note += " [fault: hang-up]";
        break;
    }
    if (f.corruptChecksum) {
        // The checksum is corrupted at framing time: turn the last framed
        // item into raw bytes with a wrong checksum.
        for (auto it = r.items.rbegin(); it != r.items.rend(); ++it) {
            // Items too long to frame are skipped, since encode cannot take them.
            if (it->framed && it->bytes.size() <= wire::kMaxPayload) {
                Bytes fr = wire::encode(it->bytes);
                // The uint8 cast wraps 0xFF to 0x00, so the byte always changes.
                fr.back() = static_cast<std::uint8_t>(fr.back() + 1);
                it->framed = false;
                it->bytes = std::move(fr);
                break;
            }
        }
        note += " [fault: bad checksum]";
    }
    if (!f.prefix.empty()) {
        // The prefix goes before everything, text frames included, because the text frames are
        // added to the reply before enqueue sees it.
        r.items.insert(r.items.begin(), Reply::Item{false, f.prefix});
        note += " [fault: " + std::to_string(f.prefix.size()) + " bytes before the reply]";
    }
    if (f.delayMs > 0) {
        // This adds to enqueue's extraDelay, on top of latency and the reply's own delay.
        delay += f.delayMs;
        note += " [fault: delayed " + std::to_string(f.delayMs) + " ms]";
    }
    if (!f.pieces.empty()) {
        pieces = f.pieces;
        gap = f.gapMs;
        std::string s;
        // Example: pieces {3,4} with a 20 ms gap give " [fault: split 3+4+rest, 20 ms apart]".
        for (auto p : pieces)
            s += (s.empty() ? "" : "+") + std::to_string(p);
        note += " [fault: split " + s + "+rest, " + std::to_string(gap) + " ms apart]";
    }
}

void Instrument::Impl::enqueueText(const std::string &text, std::uint16_t arg, int delay)
{
    Reply r;
    r.text(text, arg);
    // The delay is passed as extraDelay, so the text is still queued behind earlier output.
    enqueue(r, {}, delay);
}

void Instrument::addFault(Cmd c, Fault f, unsigned nth, unsigned times)
{
    SIM_LOCK;
    FaultRule r;
    r.cmd = c;
    // nth is 1-based, and 0 acts like 1. Example: nth 3, times 2 lets two matching commands pass,
    // applies to the third and fourth, and then the rule is removed.
    r.skip = nth > 0 ? nth - 1 : 0;
    r.remaining = times;
    r.forever = times == 0;
    r.fault = std::move(f);
    d_->faults.push_back(std::move(r));
}
void Instrument::clearFaults() { SIM_LOCK; d_->faults.clear(); }
// This replaces any handler already set for the command.
void Instrument::setHandler(Cmd c, Handler h) { SIM_LOCK; d_->handlers[static_cast<std::uint16_t>(c)] = std::move(h); }
void Instrument::clearHandler(Cmd c) { SIM_LOCK; d_->handlers.erase(static_cast<std::uint16_t>(c)); }

void Instrument::sendText(const std::string &text, std::uint16_t arg, int delayMs)
{
    SIM_LOCK;
    d_->enqueueText(text, arg, delayMs);
    // The wake makes run() recompute its poll timeout for the new chunk.
    d_->wake();
}
void Instrument::addTextOn(Cmd c, const std::string &text, std::uint16_t arg, When when, unsigned nth,
                           unsigned times)
{
    SIM_LOCK;
    TextRule r;
    r.cmd = c;
    // Counting works as in addFault: nth is 1-based, and times 0 means for ever.
    r.skip = nth > 0 ? nth - 1 : 0;
    r.remaining = times;
    r.forever = times == 0;
    r.text = text;
    r.arg = arg;
    r.when = when;
    d_->texts.push_back(std::move(r));
}
void Instrument::sendFrame(const Bytes &payload, int delayMs)
{
    SIM_LOCK;
    // Unlike schedule, the output joins the queue at once. delayMs is added after whatever is
    // already queued.
    d_->enqueue(Reply::frame(payload), {}, delayMs);
    d_->wake();
}
void Instrument::sendRaw(const Bytes &bytes, int delayMs)
{
    SIM_LOCK;
    d_->enqueue(Reply::raw(bytes), {}, delayMs);
    d_->wake();
}

} // namespace sim
