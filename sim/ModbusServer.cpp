/*
 * Answers Modbus requests over TCP, a serial device or a pseudo-terminal, with one poll loop
 * serving whichever transport open() set up. Each frame is parsed into a ModbusRequest, passed to
 * the handler, optionally delayed, and answered from the shared register mapping. open() must
 * succeed before run(), which serves until stop(). Other threads reach the loop through flags and
 * counters plus an eventfd that wakes the poll; closeClients() also waits for the loop to confirm.
 */
#include "ModbusServer.h"

#include "PseudoTerminal.h"
#include "SensorDevice.h"
#include "Simulator.h"

#include <modbus.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nimbo::sim {
namespace {

constexpr int baudRate = 19200;
// One start bit, eight data bits and one stop bit, matching the 'N', 8, 1 settings below.
constexpr double bitsPerCharacter = 10.0;
constexpr double frameGapCharacters = 3.5;

// Reads errno, so call it before anything else can overwrite the failed call's code.
std::string errnoText(const std::string& what) { return what + ": " + modbus_strerror(errno); }

}  // namespace

ModbusServer::ModbusServer(Handler handlerFunction, std::function<int()> unitFunction)
    : handler(std::move(handlerFunction)), currentUnit(std::move(unitFunction))
{ }

// modbus_free() does not close a context's socket, so the TCP descriptors are closed here by hand.
// The serial descriptor belongs to deviceContext or to pty. run() must have returned by now, as it
// uses all of these.
ModbusServer::~ModbusServer()
{
    for (int fd : clients)
        ::close(fd);
    if (listenFd >= 0)
        ::close(listenFd);
    if (deviceContext) {
        modbus_close(deviceContext);  // libmodbus restores the device's settings
        modbus_free(deviceContext);
    }
    if (wakeFd >= 0)
        ::close(wakeFd);
    if (context)
        modbus_free(context);
    if (mapping)
        modbus_mapping_free(mapping);
}

// The pseudo-terminal wins over a serial device, and TCP is used when neither is asked for. After
// a failure, whatever was already created is left to the destructor.
bool ModbusServer::open(const SimulatorOptions& options, std::string* error)
{
    // Non-blocking, so the loop's draining read can never hang.
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // No coils or discrete inputs, only holding and input registers.
    mapping = modbus_mapping_new(0, 0, SensorDevice::holdingCount, SensorDevice::inputCount);
    if (wakeFd < 0 || !mapping) {
        if (error)
            *error = errnoText("cannot prepare the server");
        return false;
    }
    paceRtu = options.paceRtu;
    if (options.rtuPty)
        return openPty(options, error);
    if (!options.rtuDevice.empty())
        return openRtu(options, error);
    return openTcp(options, error);
}

bool ModbusServer::openTcp(const SimulatorOptions& options, std::string* error)
{
    tcp = true;
    const std::string service = std::to_string(options.tcpPort);
    context = modbus_new_tcp_pi(options.tcpHost.c_str(), service.c_str());
    if (!context) {
        if (error)
            *error = errnoText("cannot create the TCP server");
        return false;
    }
    listenFd = modbus_tcp_pi_listen(context, 16);
    if (listenFd < 0) {
        if (error)
            *error = errnoText("cannot listen on " + options.tcpHost + ":" + service);
        return false;
    }
    // Reads the port back from the socket, so boundPort is the real one even when port 0 let the
    // system choose. The storage type has room for an IPv4 or an IPv6 address.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        boundPort = ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                                        : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    return true;
}

bool ModbusServer::openRtu(const SimulatorOptions& options, std::string* error)
{
    tcp = false;
    // This context opens the line and keeps it open. Frames go through a second context on the
    // same descriptor, which can be replaced without reopening the device.
    deviceContext = modbus_new_rtu(options.rtuDevice.c_str(), baudRate, 'N', 8, 1);
    if (!deviceContext || modbus_connect(deviceContext) != 0) {
        if (error)
            *error = errnoText("cannot open " + options.rtuDevice);
        return false;
    }
    serialFd = modbus_get_socket(deviceContext);
    serialName = options.rtuDevice;
    if (newSerialContext())
        return true;
    if (error)
        *error = errnoText("cannot create the RTU server");
    return false;
}

// Handing over the open descriptor replaces modbus_connect(), so the line and its settings stay
// untouched while the context's receive state starts anew.
bool ModbusServer::newSerialContext()
{
    if (context)
        modbus_free(context);
    context = modbus_new_rtu(serialName.c_str(), baudRate, 'N', 8, 1);
    if (context)
        modbus_set_socket(context, serialFd);
    return context != nullptr;
}

bool ModbusServer::openPty(const SimulatorOptions& options, std::string* error)
{
    tcp = false;
    pty = std::make_unique<PseudoTerminal>();
    if (!pty->open(options.ptyLink, error))
        return false;
    serialFd = pty->master();
    serialName = pty->path();
    if (newSerialContext())
        return true;
    if (error)
        *error = errnoText("cannot create the RTU server");
    return false;
}

std::string ModbusServer::ptyPath() const { return pty ? pty->path() : std::string{}; }

// Eventfd writes add up, so several wakes before the loop looks merge into one readable event.
void ModbusServer::wake()
{
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
}

void ModbusServer::stop()
{
    // Set before the wake, so the loop finds the flag when poll returns.
    stopping = true;
    wake();
}

// Each call takes a number and waits until the loop has confirmed that number or a higher one:
// callers 4 and 5 are both released when dropsDone becomes 5. Don't call it from the handler,
// which runs on the loop's own thread: the loop could not confirm and the wait would last its full
// ten seconds.
void ModbusServer::closeClients()
{
    std::unique_lock lock(dropMutex);
    const uint64_t wanted = ++dropsWanted;
    wake();
    // Bounded, so a server that never ran cannot hang the caller.
    dropped.wait_for(lock, std::chrono::seconds(10), [&] { return dropsDone >= wanted || finished; });
}

// Returns false once the server is stopping. A wake from closeClients() also cuts the pause short,
// but the result is then still true. 1500000 microseconds become 1 s and 500000000 ns.
bool ModbusServer::pause(int microseconds)
{
    if (microseconds <= 0)
        return !stopping;
    // Waits on the wake-up descriptor without draining it, so stop() ends the pause at once.
    const timespec timeout{microseconds / 1000000, long(microseconds % 1000000) * 1000};
    pollfd wakeUp{wakeFd, POLLIN, 0};
    ::ppoll(&wakeUp, 1, &timeout, nullptr);
    return !stopping;
}

void ModbusServer::run()
{
    serveUntilStopped();
    {
        // Set under the mutex, so a waiter cannot test the flag just before the change and then
        // miss the notification.
        const std::lock_guard lock(dropMutex);
        finished = true;
    }
    dropped.notify_all();
}

void ModbusServer::serveUntilStopped()
{
    while (!stopping) {
        // Rebuilt each round: entry 0 is the wake-up descriptor, entry 1 the listener or serial
        // line, and clients start at entry 2.
        std::vector<pollfd> fds{{wakeFd, POLLIN, 0}};
        if (tcp) {
            fds.push_back({listenFd, POLLIN, 0});
            for (int fd : clients)
                fds.push_back({fd, POLLIN, 0});
        } else {
            fds.push_back({serialFd, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // One read resets the counter; without it poll would return at once forever. Draining
        // before looking at stopping and dropsWanted loses nothing, since a later wake makes the
        // descriptor readable again.
        if (fds[0].revents) {
            uint64_t count = 0;
            [[maybe_unused]] const auto got = ::read(wakeFd, &count, sizeof count);
        }
        if (stopping)
            break;
        uint64_t wanted = 0;
        {
            const std::lock_guard lock(dropMutex);
            wanted = dropsWanted;
        }
        if (wanted != dropsSeen) {
            for (int fd : clients)
                ::close(fd);
            clients.clear();
            dropsSeen = wanted;
            {
                const std::lock_guard lock(dropMutex);
                dropsDone = wanted;
            }
            dropped.notify_all();
            // fds still lists the descriptors just closed, so poll again before serving anything.
            continue;
        }
        if (!tcp) {
            if (fds[1].revents & POLLIN)
                serve(serialFd, true);
            else if (fds[1].revents)
                pause(100000);  // a serial line in trouble: do not spin
            continue;
        }
        if (fds[1].revents & POLLIN) {
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0)
                clients.push_back(fd);
        }
        // Walks fds rather than clients, because serve() may erase from clients. A connection
        // accepted above joins in the next round. Hang-ups go to serve() too, where the failed
        // receive closes them.
        for (size_t i = 2; i < fds.size() && !stopping; ++i)
            if (fds[i].revents)
                serve(fds[i].fd, false);
    }
}

void ModbusServer::serve(int fd, bool serial)
{
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    // One context serves all clients, so it must be pointed at the current descriptor before each
    // receive and reply.
    modbus_set_socket(context, fd);
    if (serial)
        modbus_set_slave(context, currentUnit());  // libmodbus drops RTU frames of other units
    const int length = modbus_receive(context, query);
    if (length == 0) {
        // Another unit's request. libmodbus would now swallow the next frame as that unit's
        // answer; with no other device on the line that frame is the next request, so start over
        // with a fresh context instead.
        if (serial)
            newSerialContext();
        return;
    }
    // Also removes the descriptor from the list, so that neither the next poll nor the destructor
    // uses a closed number.
    auto dropClient = [&] {
        ::close(fd);
        std::erase(clients, fd);
    };
    if (length < 0) {
        if (serial)
            modbus_flush(context);  // a damaged frame: start afresh with the next one
        else
            dropClient();
        return;
    }
    // The header is 7 bytes for TCP and 1 for RTU; its last byte is the unit and the function code
    // follows. In a TCP read request the address is at bytes 8-9 and the count at 10-11.
    const int header = modbus_get_header_length(context);
    auto word = [&](int at) { return uint16_t((query[at] << 8) | query[at + 1]); };
    ModbusRequest request;
    request.unit = query[header - 1];
    request.function = query[header];
    if (length >= header + 5) {
        request.address = word(header + 1);
        request.count = word(header + 3);
    }
    // Here the second word is the value to write, not a count, so the count read above is
    // replaced.
    if (request.function == MODBUS_FC_WRITE_SINGLE_REGISTER) {
        request.count = 1;
        request.values = {word(header + 3)};
    } else if (request.function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS) {
        // Values are taken only if the byte count fits both the register count and the frame: 3
        // registers need 6 bytes. Otherwise the list stays empty while count keeps the requested
        // number.
        const int bytes = length > header + 5 ? query[header + 5] : 0;
        if (bytes == 2 * request.count && header + 6 + bytes <= length)
            for (int i = 0; i < request.count; ++i)
                request.values.push_back(word(header + 6 + 2 * i));
    }

    // Runs before modbus_reply(), which reads the answer's registers from the mapping and stores
    // written values in it.
    const ModbusAnswer answer = handler(request, *mapping);
    if (answer.kind == ModbusAnswer::Kind::Drop)
        return;
    int delay = answer.delayMs * 1000;
    if (serial && paceRtu) {
        // The time both frames and their gaps would take on a 19200 baud line.
        const bool registers =
            request.function == MODBUS_FC_READ_HOLDING_REGISTERS || request.function == MODBUS_FC_READ_INPUT_REGISTERS;
        // Unit, function, code and a two-byte checksum make 5 characters for an exception; a read
        // has a byte count plus two per register, and a write answer is 8.
        const int answerCharacters = answer.kind == ModbusAnswer::Kind::Exception ? 5
                                     : registers                                  ? 5 + 2 * request.count
                                                                                  : 8;
        // Reading 10 registers takes 8 + 25 + 7 = 40 characters, or about 20.8 ms.
        const double characters = length + answerCharacters + 2 * frameGapCharacters;
        delay += int(std::lround(characters * bitsPerCharacter * 1e6 / baudRate));
    }
    if (!pause(delay))
        return;
    const int sent = answer.kind == ModbusAnswer::Kind::Exception
                         ? modbus_reply_exception(context, query, unsigned(answer.exceptionCode))
                         : modbus_reply(context, query, length, mapping);
    // A TCP client that cannot be answered is dropped; the serial line stays open for the next
    // request.
    if (sent < 0 && !serial)
        dropClient();
}

}  // namespace nimbo::sim
