// The purchase page in a real browser (Debian's chromium, headless, driven by puppeteer-core):
// a signed-in user opens the page of a priced demo book, sees its title and price, presses
// the pay button of the plain HTML form, and the next book list shows the book as bought;
// a second book is bought through a one-time purchase code on the Latin page; then the demo
// provider's sign-in page completes a social sign-in.
// Usage: node purchasepage.cjs RAVSAL-SERVER SCREENSHOT-FOLDER
'use strict';
const { spawn, spawnSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const https = require('https');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const [serverProgram, shots] = process.argv.slice(2);
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ravsal-browser-'));
const data = path.join(dir, 'data');
let server;

function fail(message) {
    console.error('FAIL: ' + message);
    process.exitCode = 1;
}

function check(condition, message) {
    if (!condition)
        fail(message);
    return condition;
}

function request(port, ca, method, target, form) {
    const body = form ? new URLSearchParams(form).toString() : '';
    return new Promise((resolve, reject) => {
        const req = https.request({ host: '127.0.0.1', port, method, path: target, ca,
            headers: { 'Content-Type': 'application/x-www-form-urlencoded', 'Content-Length': Buffer.byteLength(body) } },
            (res) => {
                let text = '';
                res.setEncoding('utf8');
                res.on('data', (chunk) => text += chunk);
                res.on('end', () => resolve({ status: res.statusCode, text }));
            });
        req.on('error', reject);
        req.end(body);
    });
}

function startServer() {
    return new Promise((resolve, reject) => {
        server = spawn(serverProgram, ['serve', '--data', data, '--listen', '127.0.0.1:0', '--password-cost', 'minimum'],
            { stdio: ['ignore', 'pipe', 'ignore'] });
        let line = '';
        server.stdout.on('data', (chunk) => {
            line += chunk;
            const found = /listening on https:\/\/127\.0\.0\.1:(\d+)\//.exec(line);
            if (found)
                resolve(Number(found[1]));
        });
        server.on('exit', () => reject(new Error('the server ended before it listened')));
    });
}

async function main() {
    fs.mkdirSync(shots, { recursive: true });
    const init = spawnSync(serverProgram, ['init-demo', '--data', data], { stdio: 'inherit' });
    if (init.status !== 0)
        throw new Error('init-demo failed');
    const ca = fs.readFileSync(path.join(data, 'tls', 'ca.crt'));
    // The browser trusts exactly the server's key, as a client that trusts ca.crt would.
    const certificate = new crypto.X509Certificate(fs.readFileSync(path.join(data, 'tls', 'server.crt')));
    const spki = crypto.createHash('sha256')
        .update(certificate.publicKey.export({ type: 'spki', format: 'der' })).digest('base64');
    const port = await startServer();
    const base = `https://127.0.0.1:${port}`;

    const registered = await request(port, ca, 'POST', '/newapi/site/register',
        { username: 'xaridor@example.uz', password: 'secret1', confirm_password: 'secret1', first_name: 'Xaridor' });
    check(registered.status === 200, 'registration: ' + registered.text);
    const login = JSON.parse((await request(port, ca, 'POST', '/newapi/site/login',
        { username: 'xaridor@example.uz', password: 'secret1' })).text);
    const session = login.data.sessionID;
    const listBefore = JSON.parse((await request(port, ca, 'GET', '/newapi/ravsal?sessionID=' + session)).text).data;
    const book = listBefore.find((b) => b.price > 0);
    check(book && book.purchased === 0, 'a priced book that is not bought yet');

    const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true,
        args: ['--no-sandbox', '--ignore-certificate-errors-spki-list=' + spki] });
    try {
        const page = await browser.newPage();
        // The pages' Content-Security-Policy allows only their own markup and style: nothing they
        // need may be refused under it.
        const refused = [];
        page.on('console', (message) => {
            if (/Content Security Policy|Refused to/.test(message.text())) refused.push(message.text());
        });
        await page.setJavaScriptEnabled(false);
        await page.setViewport({ width: 1000, height: 700 });
        const opened = await page.goto(`${base}/newapi/site/payment?id=${book.ID}&sessionID=${session}`);
        check(opened.status() === 200, 'purchase page status ' + opened.status());
        check((await page.$eval('h1', (h) => h.textContent)) === book.title, 'the page shows the title');
        const background = await page.$eval('header', (h) => getComputedStyle(h).backgroundColor);
        check(background === 'rgb(46, 93, 75)', 'the page\'s own style applies under its policy: ' + background);
        const price = await page.$eval('.price', (p) => p.textContent);
        check(price.replace(/\s/g, '') === String(book.price) + 'сўм', 'the page shows the price: ' + price);
        // The book's own cover, loaded under the page's policy: each book's page shows its book.
        const cover = await page.$eval('img.cover', (i) => ({ src: i.getAttribute('src'), width: i.naturalWidth }));
        check(cover.src === '../cover/' + book.ID && cover.width > 0, 'the page shows the book\'s cover: ' + JSON.stringify(cover));
        await page.screenshot({ path: path.join(shots, 'purchase-page.png') });
        await Promise.all([page.waitForNavigation(), page.click('#pay')]);
        const paid = await page.$eval('h1', (h) => h.textContent);
        check(paid === 'Тўлов қабул қилинди', 'after paying: ' + paid);
        await page.screenshot({ path: path.join(shots, 'purchase-paid.png') });

        // The reader's way: a one-time code in the address instead of the session, the page in Latin.
        const second = listBefore.find((b) => b.price > 0 && b.ID !== book.ID);
        const issued = await request(port, ca, 'POST', '/newapi/site/purchasecode', { sessionID: session, id: String(second.ID) });
        check(issued.status === 200, 'a purchase code: ' + issued.text);
        const code = JSON.parse(issued.text).data.code;
        const byCode = await page.goto(`${base}/newapi/site/payment?id=${second.ID}&code=${code}&lang=lat`);
        check(byCode.status() === 200, 'the page opened with a code: status ' + byCode.status());
        const html = await page.content();
        check(!html.includes(session), 'the session appears nowhere in the page opened with a code');
        const latinTitle = await page.$eval('h1', (h) => h.textContent);
        check(latinTitle.length > 0 && !/[\u0400-\u04FF]/.test(latinTitle), 'the title in Latin: ' + latinTitle);
        check(!/[\u0400-\u04FF]/.test(await page.$eval('body', (b) => b.innerText)), 'the whole page in Latin');
        await page.screenshot({ path: path.join(shots, 'purchase-page-latin.png') });
        await Promise.all([page.waitForNavigation(), page.click('#pay')]);
        const paidLatin = await page.$eval('h1', (h) => h.textContent);
        check(paidLatin === "To'lov qabul qilindi", 'after paying with a code: ' + paidLatin);
        const reused = await page.goto(`${base}/newapi/site/payment?id=${second.ID}&code=${code}`);
        check(reused.status() === 401, 'a used code opens nothing');

        const unknown = await page.goto(`${base}/newapi/site/payment?id=${book.ID}&sessionID=unknown`);
        check(unknown.status() === 401, 'an unknown session shows an error page');
        check((await page.$eval('h1', (h) => h.textContent)) === 'Сессия топилмади', 'the error page says why');
        await page.screenshot({ path: path.join(shots, 'purchase-unknown-session.png') });
        const terms = await page.goto(`${base}/newapi/site/terms`);
        check(terms.status() === 200, 'the terms page opens');

        // The demo provider's sign-in page completes a social sign-in state.
        const state = 'b10c0ffee0000001';
        await page.goto(`${base}/tarmix/newapi/demo/authorize?state=${state}`);
        await page.screenshot({ path: path.join(shots, 'demo-sign-in.png') });
        await Promise.all([page.waitForNavigation(), page.click('#signin')]);
        check((await page.$eval('h1', (h) => h.textContent)) === 'Кириш муваффақиятли', 'the demo sign-in completes');
        const answer = JSON.parse((await request(port, ca, 'POST', '/tarmix/newapi/checkstate', { state })).text);
        check(answer.status === true && answer.data.sessid.length === 64, 'the state check answers with a session');
        check(refused.length === 0, 'nothing refused by the pages\' policy: ' + refused.join('; '));
    } finally {
        await browser.close();
    }
    const listAfter = JSON.parse((await request(port, ca, 'GET', '/newapi/ravsal?sessionID=' + session)).text).data;
    check(listAfter.find((b) => b.ID === book.ID).purchased === 1, 'the next book list shows the book as bought');
    check(listAfter.filter((b) => b.price > 0 && b.purchased === 1).length === 2,
        'only the two books paid for were bought');
}

main().catch((error) => fail(error.stack || String(error))).finally(() => {
    if (server)
        server.kill('SIGTERM');
    fs.rmSync(dir, { recursive: true, force: true });
    if (!process.exitCode)
        console.log('purchase page: all checks passed; screenshots in ' + shots);
});
