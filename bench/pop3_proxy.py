#!/usr/bin/python3
"""A loopback TCP proxy for the Check Mail benchmarks: counts the bytes each connection carries
and, when asked, holds both directions to a link rate.

    pop3_proxy.py HOST PORT [BITS_PER_SECOND]

Listens on 127.0.0.1 (a free port), forwards every connection to HOST:PORT. Prints "port N"
once listening, then for each connection that ends "bytes DOWN UP" (server to client, client to
server). Ends when its standard input closes.
"""
import asyncio
import sys

host, port = sys.argv[1], int(sys.argv[2])
rate = float(sys.argv[3]) / 8 if len(sys.argv) > 3 else 0.0  # bytes per second, 0: unlimited
CHUNK = 16384


async def pump(reader, writer, counter, index):
    loop = asyncio.get_running_loop()
    start = loop.time()
    sent = 0
    try:
        while True:
            data = await reader.read(CHUNK)
            if not data:
                break
            if rate:
                # The link: this chunk leaves once the bytes before it had their time.
                wait = start + sent / rate - loop.time()
                if wait > 0:
                    await asyncio.sleep(wait)
            sent += len(data)
            counter[index] += len(data)
            writer.write(data)
            await writer.drain()
    except (ConnectionError, asyncio.IncompleteReadError):
        pass
    finally:
        try:
            writer.close()
        except Exception:
            pass


async def handle(client_reader, client_writer):
    counter = [0, 0]
    try:
        server_reader, server_writer = await asyncio.open_connection(host, port)
    except OSError:
        client_writer.close()
        return
    await asyncio.gather(pump(server_reader, client_writer, counter, 0),
                         pump(client_reader, server_writer, counter, 1))
    print(f"bytes {counter[0]} {counter[1]}", flush=True)


async def main():
    server = await asyncio.start_server(handle, "127.0.0.1", 0)
    print(f"port {server.sockets[0].getsockname()[1]}", flush=True)
    loop = asyncio.get_running_loop()
    await loop.run_in_executor(None, sys.stdin.read)
    server.close()


asyncio.run(main())
