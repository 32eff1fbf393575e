// An aedes broker that refuses every subscription to a filter under "tessaro/forbidden/": its
// SUBACK carries 0x80 there. Uses the aedes the integration tests install in tools/aedes.
// Usage: node aedes-refusing.mjs AEDES_FOLDER PORT   (prints "READY PORT" once it listens)
import net from 'node:net'
import path from 'node:path'
import process from 'node:process'
import { pathToFileURL } from 'node:url'

const [folder, portText] = process.argv.slice(2)
const port = Number.parseInt(portText ?? '', 10)
if (!folder || !Number.isInteger(port) || port <= 0 || port > 65535) {
  console.error('usage: node aedes-refusing.mjs AEDES_FOLDER PORT')
  process.exit(2)
}
const { Aedes } = await import(pathToFileURL(path.join(folder, 'node_modules', 'aedes', 'aedes.js')).href)

const broker = await Aedes.createBroker()
broker.preConnect = (client, packet, callback) => {
  console.log(`CONNECT ${packet.clientId} ${packet.protocolId} ${packet.protocolVersion}`)
  callback(null, true)
}
// A null subscription is aedes' way to answer 0x80 for this filter alone.
broker.authorizeSubscribe = (client, sub, callback) => {
  const fRefused = sub.topic.startsWith('tessaro/forbidden/')
  console.log(`SUBSCRIBE ${sub.topic} ${fRefused ? 'refused' : 'granted'}`)
  callback(null, fRefused ? null : sub)
}
broker.on('clientError', (client, err) => {
  console.log(`client error ${client?.id ?? '?'}: ${err.message}`)
})

const server = net.createServer(broker.handle)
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
  setTimeout(() => process.exit(0), 500).unref()
}
process.on('SIGTERM', stop)
process.on('SIGINT', stop)
