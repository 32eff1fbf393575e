// A plain aedes broker on 127.0.0.1 for the integration tests.
// Usage: node broker.mjs PORT   (prints "READY PORT" once it accepts connections)
// Stops on SIGTERM/SIGINT; aedes keeps everything in memory.
import net from 'node:net'
import process from 'node:process'
import { Aedes } from 'aedes'

const port = Number.parseInt(process.argv[2] ?? '', 10)
if (!Number.isInteger(port) || port <= 0 || port > 65535) {
  console.error('usage: node broker.mjs PORT')
  process.exit(2)
}

const broker = await Aedes.createBroker()
const server = net.createServer(broker.handle)

// One line per CONNECT, so that a test can see the protocol the client spoke.
broker.preConnect = (client, packet, callback) => {
  console.log(`CONNECT ${packet.clientId} ${packet.protocolId} ${packet.protocolVersion}`)
  callback(null, true)
}

broker.on('clientError', (client, err) => {
  console.log(`client error ${client?.id ?? '?'}: ${err.message}`)
})

server.on('error', (err) => {
  console.error(`aedes: ${err.message}`)
  process.exit(1)
})

server.listen(port, '127.0.0.1', () => {
  console.log(`READY ${port}`)
})

function stop () {
  server.close()
  broker.close(() => process.exit(0))
  // Open client sockets would keep the server from closing; do not wait for them.
  setTimeout(() => process.exit(0), 500).unref()
}
process.on('SIGTERM', stop)
process.on('SIGINT', stop)
