// The page of the measured host: asks the program's /api/ addresses every few seconds and
// redraws only the parts whose figures changed. Every text from the program goes into the page
// as text (textContent), never as markup: a host name may hold anything.
"use strict";

(function() {
const kTakt = 3000;       // between two questions for the state, in ms
const kWartezeit = 10000; // an answer that takes longer counts as no answer
const kTageWahl = [ "7", "30", "90", "365" ];
const kNachWahl = [ "verlust", "median" ];
const kSchlechterTag = 1; // a day with this much loss in percent or more is marked
const kDatum = /^(\d{4})-(\d{2})-(\d{2})$/;
const kWochentage = [ "So", "Mo", "Di", "Mi", "Do", "Fr", "Sa" ];
const kMonate = [
    "Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
    "November", "Dezember"
];
const kZustandKlasse = {
    "gut" : "gut",
    "schlecht" : "schlecht",
    "antwortet nicht" : "antwortet-nicht",
    "aus" : "aus"
};

const $ = (id) => document.getElementById(id);

// The day of the address /tag/YYYY-MM-DD, or null for "/" (today, whichever day that is).
function TagAusAdresse() {
    const m = /^\/tag\/(\d{4}-\d{2}-\d{2})\/?$/.exec(location.pathname);
    return m && GueltigesDatum(m[1]) ? m[1] : null;
}

function GueltigesDatum(text) {
    const m = typeof text === "string" ? kDatum.exec(text) : null;
    if (!m)
        return false;
    const d = new Date(Date.UTC(+m[1], +m[2] - 1, +m[3]));
    return d.getUTCFullYear() === +m[1] && d.getUTCMonth() === +m[2] - 1 &&
           d.getUTCDate() === +m[3];
}

function DatumPlus(text, tage) {
    const m = kDatum.exec(text);
    const d = new Date(Date.UTC(+m[1], +m[2] - 1, +m[3] + tage));
    const zwei = (n) => String(n).padStart(2, "0");
    return d.getUTCFullYear() + "-" + zwei(d.getUTCMonth() + 1) + "-" + zwei(d.getUTCDate());
}

// ---- Figures in German, as the program's windows write them ----
const deutsch2 =
    new Intl.NumberFormat("de-DE", {minimumFractionDigits : 2, maximumFractionDigits : 2});
const deutsch1 =
    new Intl.NumberFormat("de-DE", {minimumFractionDigits : 1, maximumFractionDigits : 1});
const deutsch0 = new Intl.NumberFormat("de-DE", {maximumFractionDigits : 0});

const Zahl = (x) => (typeof x === "number" && isFinite(x));
const Prozent = (x) => (Zahl(x) ? deutsch2.format(x) + " %" : "–");
const Ganz = (x) => (Zahl(x) ? deutsch0.format(x) : "–");
function Ms(x) {
    if (!Zahl(x))
        return "–";
    return (Number.isInteger(x) ? deutsch0.format(x) : deutsch1.format(x)) + " ms";
}
function Dauer(sekunden) {
    if (!Zahl(sekunden))
        return "–";
    const s = Math.max(0, Math.round(sekunden));
    const zwei = (n) => String(n).padStart(2, "0");
    const tage = Math.floor(s / 86400), std = Math.floor(s / 3600) % 24,
          min = Math.floor(s / 60) % 60, rest = s % 60;
    if (tage > 0)
        return tage + " d " + zwei(std) + " h " + zwei(min) + " min";
    if (std > 0)
        return std + " h " + zwei(min) + " min " + zwei(rest) + " s";
    if (min > 0)
        return min + " min " + zwei(rest) + " s";
    return rest + " s";
}
function DatumKurz(text) {
    const m = kDatum.exec(text);
    return m ? m[3] + "." + m[2] + "." + m[1] : String(text);
}
function DatumMitTag(text) {
    const m = kDatum.exec(text);
    if (!m)
        return String(text);
    const d = new Date(Date.UTC(+m[1], +m[2] - 1, +m[3]));
    return kWochentage[d.getUTCDay()] + " " + DatumKurz(text);
}
function DatumLang(text) {
    const m = kDatum.exec(text);
    if (!m)
        return String(text);
    return +m[3] + ". " + kMonate[+m[2] - 1] + " " + m[1];
}
// A moment of the program's clock ("2026-12-13T10:00:01+01:00") as the program shows it:
// the time of day, with the date before it when it is not the day shown.
function Zeitpunkt(iso, tag) {
    const m = typeof iso === "string" ? /^(\d{4}-\d{2}-\d{2})T(\d{2}:\d{2}:\d{2})/.exec(iso) : null;
    if (!m)
        return "–";
    return m[1] === tag ? m[2] : DatumKurz(m[1]) + " " + m[2];
}

// ---- Building the page's parts: elements and text nodes only ----
function El(name, klasse, kinder) {
    const e = document.createElement(name);
    if (klasse)
        e.className = klasse;
    for (const k of kinder || [])
        e.append(k instanceof Node ? k : document.createTextNode(String(k)));
    return e;
}
function Zeile(zellen, klasse) {
    const tr = El("tr", klasse);
    zellen.forEach((z, i) => {
        const zelle = i === 0 ? El("th", "", [ z ]) : El("td", "", [ z ]);
        if (i === 0)
            zelle.scope = "row";
        tr.append(zelle);
    });
    return tr;
}
function Fuellen(tbody, zeilen) { tbody.replaceChildren(...zeilen); }
function Zahlenliste(dl, paare) {
    dl.replaceChildren(...paare.map(
        ([ name, wert ]) => El("div", "", [ El("dt", "", [ name ]), El("dd", "", [ wert ]) ])));
}

// A picture is swapped only once its new version has loaded, so it never blinks.
const bildWunsch = new Map();
function Bild(id, adresse) {
    const alt = $(id);
    if (typeof adresse !== "string" || !adresse.startsWith("/bild/")) {
        alt.hidden = true;
        return;
    }
    if (alt.dataset.adresse === adresse || bildWunsch.get(id) === adresse)
        return;
    bildWunsch.set(id, adresse);
    const neu = new Image();
    neu.src = adresse;
    neu.decode().then(
        () => {
            if (bildWunsch.get(id) !== adresse)
                return; // a newer picture was asked for meanwhile
            const jetzt = $(id);
            neu.id = id;
            neu.alt = jetzt.alt;
            neu.width = neu.naturalWidth;
            neu.height = neu.naturalHeight;
            neu.dataset.adresse = adresse;
            jetzt.replaceWith(neu);
            bildWunsch.delete(id);
        },
        () => {
            if (bildWunsch.get(id) === adresse)
                bildWunsch.delete(id); // tried again with the next answer
        });
}

// ---- Asking the program ----
async function Frage(adresse) {
    const abbruch = new AbortController();
    const uhr = setTimeout(() => abbruch.abort(), kWartezeit);
    try {
        const antwort = await fetch(adresse, {
            cache : "no-store",
            signal : abbruch.signal,
            headers : {"Accept" : "application/json"}
        });
        if (!antwort.ok)
            throw new Error("HTTP " + antwort.status);
        return await antwort.json();
    } finally {
        clearTimeout(uhr);
    }
}

// ---- The parts ----
const zuletzt = {}; // the last answer drawn, per part, as text: an equal answer draws nothing

function Neu(teil, daten) {
    const text = JSON.stringify(daten);
    if (zuletzt[teil] === text)
        return false;
    zuletzt[teil] = text;
    return true;
}

// Sets a text only when it differs, so that a reader of the live state hears only changes.
function Text(e, text) {
    if (e.textContent !== text)
        e.textContent = text;
}

function ZeigeStand(s) {
    const host = String(s.host ?? "");
    Text($("host"), host);
    if (document.title !== "Echolotse – " + host)
        document.title = "Echolotse – " + host;
    const zustand = $("zustand");
    Text(zustand, String(s.zustandText ?? s.zustand ?? ""));
    zustand.className = "zustand " + (kZustandKlasse[s.zustand] || "");
    const l = s.letzte;
    if (l && typeof l === "object") {
        const was = l.ok ? Ms(l.ms) : "keine Antwort";
        const status = l.status ? " – " + String(l.status) : "";
        Text($("letzte"), Zeitpunkt(l.zeit, s.heute) + " · " + was + status);
    } else {
        Text($("letzte"), "noch keine");
    }
    Text($("verlust-jetzt"), Prozent(s.verlustProzent));
    Text($("messung"), s.messung ? "läuft" : "aus");
}

function ZeigeTag(t, heute) {
    const tag = t.datum;
    $("tag-titel").textContent = (tag === heute ? "Heute, " : "") + DatumLang(tag);
    const vortag = DatumPlus(tag, -1);
    $("vortag").href = "/tag/" + vortag;
    const folgetag = DatumPlus(tag, 1);
    $("folgetag").hidden = !(heute && folgetag <= heute);
    $("folgetag").href = folgetag === heute ? "/" : "/tag/" + folgetag;
    $("heute").hidden = tag === heute;
    $("tagbild").alt =
        "Tagesdiagramm vom " + DatumKurz(tag) +
        ": eine Säule je Messung, von Grün nach Rot mit der Antwortzeit, blau ohne Antwort";
    Bild("tagbild", t.bild);

    if (!Zahl(t.messungen) || t.messungen === 0) {
        Zahlenliste($("tagzahlen"), [ [ "Messungen", "keine an diesem Tag" ] ]);
    } else {
        Zahlenliste($("tagzahlen"), [
            [ "Verfügbarkeit", Prozent(t.verfuegbarkeitProzent) ],
            [ "Verlust", Prozent(t.verlustProzent) ],
            [ "Messungen", Ganz(t.messungen) ],
            [ "Fehlschläge", Ganz(t.fehler) ],
            [ "Median", Ms(t.medianMs) ],
            [ "P95", Ms(t.p95Ms) ],
            [ "Jitter", Ms(t.jitterMs) ],
        ]);
    }

    const ausfaelle = Array.isArray(t.ausfaelle) ? t.ausfaelle : [];
    $("ausfaelle-titel").textContent =
        "Ausfälle" + (ausfaelle.length ? " (" + ausfaelle.length + ")" : "");
    $("keine-ausfaelle").hidden = ausfaelle.length > 0;
    $("ausfaelle-box").hidden = ausfaelle.length === 0;
    Fuellen($("ausfaelle").tBodies[0], ausfaelle.map((a) => {
        const tr = Zeile([
            Zeitpunkt(a.beginn, tag), Zeitpunkt(a.ende, tag), Dauer(a.dauerSekunden),
            String(a.text ?? "")
        ]);
        tr.lastChild.className = "text";
        return tr;
    }));

    const schlecht = Array.isArray(t.schlechteZeiten) ? t.schlechteZeiten : [];
    $("schlecht-titel").textContent =
        "Schlechte Zeiten" + (schlecht.length ? " (" + schlecht.length + ")" : "");
    $("keine-schlecht").hidden = schlecht.length > 0;
    $("schlecht-box").hidden = schlecht.length === 0;
    Fuellen($("schlecht").tBodies[0], schlecht.map((s) => {
        const tr = Zeile([
            Zeitpunkt(s.beginn, tag), Zeitpunkt(s.ende, tag), Dauer(s.dauerSekunden),
            String(s.text ?? "")
        ]);
        tr.lastChild.className = "text";
        return tr;
    }));

    const stunden = Array.isArray(t.stunden) ? t.stunden : [];
    Fuellen($("stunden").tBodies[0], stunden.map((h) => {
        const von = String(h.stunde).padStart(2, "0");
        const bis = String(h.stunde + 1).padStart(2, "0");
        const leer = !Zahl(h.messungen) || h.messungen === 0;
        return Zeile(
            [
                von + "–" + bis + " Uhr", Ganz(h.messungen), leer ? "–" : Ganz(h.fehler),
                leer ? "–" : Prozent(h.verlustProzent), Ms(h.medianMs)
            ],
            leer ? "leer" : (h.fehler > 0 ? "fehler" : ""));
    }));
}

function ZeigeWochen(w) {
    $("wochen-titel").textContent = "Die letzten " + Ganz(w.tage) + " Tage";
    $("wochenbild").alt = "Wärmebild der letzten " + Ganz(w.tage) + " Tage nach " +
                          (w.nach === "median" ? "dem Median" : "dem Verlust") +
                          ": eine Spalte je Tag, eine Zeile je Stunde";
    Bild("wochenbild", w.bild);
    const liste = Array.isArray(w.liste) ? w.liste.slice().reverse() : []; // newest first
    Fuellen($("tage").tBodies[0], liste.map((d) => {
        const leer = !Zahl(d.messungen) || d.messungen === 0;
        const name = DatumMitTag(d.datum);
        const zelle = GueltigesDatum(d.datum) ? El("a", "", [ name ]) : name;
        if (zelle instanceof Node)
            zelle.href = "/tag/" + d.datum;
        return Zeile(
            [
                zelle, Ganz(d.messungen), Prozent(d.verfuegbarkeitProzent),
                Prozent(d.verlustProzent), Ms(d.medianMs)
            ],
            leer ? "leer"
                 : (Zahl(d.verlustProzent) && d.verlustProzent >= kSchlechterTag ? "fehler" : ""));
    }));
}

function ZeigeStrecke(p) {
    const aktiv = !!(p && p.aktiv);
    $("strecke").hidden = !aktiv;
    if (!aktiv)
        return;
    $("strecke-titel").textContent =
        "Strecke zu " + String(p.host ?? "") + (p.ziel ? " (" + String(p.ziel) + ")" : "");
    $("urteil").textContent = String(p.urteil ?? "");
    Bild("streckenbild", p.bild);
    const hops = Array.isArray(p.hops) ? p.hops : [];
    Fuellen($("hops").tBodies[0], hops.map((h) => {
        const tr = Zeile(
            [
                Ganz(h.hop), String(h.adresse ?? "–") || "–", String(h.name ?? ""),
                Prozent(h.verlustProzent), Ganz(h.gesendet), Ms(h.letzteMs), Ms(h.mittelMs),
                Ms(h.besteMs), Ms(h.schlechtesteMs), Ms(h.jitterMs)
            ],
            h.stumm ? "stumm" : (Zahl(h.verlustProzent) && h.verlustProzent > 0 ? "fehler" : ""));
        if (h.stumm)
            tr.children[2].textContent = (h.name ? String(h.name) + " " : "") + "(antwortet nicht)";
        return tr;
    }));
}

// ---- The choice of the heatmap, kept in the address so that a reload keeps it ----
const suche = new URLSearchParams(location.search);
let wahlTage = kTageWahl.includes(suche.get("tage")) ? suche.get("tage") : "30";
let wahlNach = kNachWahl.includes(suche.get("nach")) ? suche.get("nach") : "verlust";

function ZeigeWahl() {
    for (const b of $("wahl-tage").querySelectorAll("button"))
        b.setAttribute("aria-pressed", String(b.dataset.tage === wahlTage));
    for (const b of $("wahl-nach").querySelectorAll("button"))
        b.setAttribute("aria-pressed", String(b.dataset.nach === wahlNach));
}
function Waehlen(e) {
    const b = e.target.closest("button");
    if (!b)
        return;
    if (b.dataset.tage)
        wahlTage = b.dataset.tage;
    if (b.dataset.nach)
        wahlNach = b.dataset.nach;
    const neu = new URLSearchParams();
    if (wahlTage !== "30")
        neu.set("tage", wahlTage);
    if (wahlNach !== "verlust")
        neu.set("nach", wahlNach);
    history.replaceState(null, "", location.pathname + (neu.toString() ? "?" + neu : ""));
    ZeigeWahl();
    Nochmal();
}

// ---- Following the measurements ----
const festerTag = TagAusAdresse();
let nummer = null; // the last measurement's number drawn
let uhr = null;
let laeuft = false;
let nochmal = false; // a choice was made while a round ran: the next round comes at once

// The parts still to be asked for: after a new measurement all of today's, and any whose
// last question failed (asked again in the next round, without a word: only a state that
// cannot be had means the program is out of reach).
const offen = new Set();

async function Teil(name, adresse, zeigen) {
    try {
        zeigen(await Frage(adresse));
        offen.delete(name);
    } catch (fehler) {
        offen.add(name);
    }
}

async function Runde() {
    laeuft = true;
    try {
        let s;
        try {
            s = await Frage("/api/stand");
        } catch (fehler) {
            $("verbindung").hidden = false;
            return;
        }
        $("verbindung").hidden = true;
        const tag = festerTag || s.heute;
        if (Neu("stand", s))
            ZeigeStand(s);
        // A past day no longer changes: it is asked for once. Today follows every measurement.
        const wochenAdresse = "/api/wochen?tage=" + wahlTage + "&nach=" + wahlNach;
        if (s.nummer !== nummer) {
            nummer = s.nummer;
            if (tag === s.heute)
                offen.add("tag");
            offen.add("wochen").add("strecke");
        }
        // A new day: the page's day is asked for again (its last minutes, the link to the next).
        if (zuletzt.tagDatum !== tag || zuletzt.heute !== s.heute)
            offen.add("tag");
        zuletzt.heute = s.heute;
        if (zuletzt.wochenAdresse !== wochenAdresse)
            offen.add("wochen");
        const fragen = [];
        if (offen.has("tag") && GueltigesDatum(tag))
            fragen.push(Teil("tag", "/api/tag/" + tag, (t) => {
                zuletzt.tagDatum = tag;
                if (Neu("tag", [ t, s.heute ]))
                    ZeigeTag(t, s.heute);
            }));
        if (offen.has("wochen"))
            fragen.push(Teil("wochen", wochenAdresse, (w) => {
                zuletzt.wochenAdresse = wochenAdresse;
                if (Neu("wochen", w))
                    ZeigeWochen(w);
            }));
        if (offen.has("strecke"))
            fragen.push(Teil("strecke", "/api/strecke", (p) => {
                if (Neu("strecke", p))
                    ZeigeStrecke(p);
            }));
        await Promise.all(fragen);
    } finally {
        laeuft = false;
        if (nochmal) {
            nochmal = false;
            Runde();
        } else {
            Spaeter();
        }
    }
}

function Spaeter() {
    clearTimeout(uhr);
    uhr = setTimeout(() => {
        if (!document.hidden)
            Runde();
        else
            uhr = null;
    }, kTakt);
}
function Nochmal() {
    if (laeuft) {
        nochmal = true;
        return;
    }
    clearTimeout(uhr);
    Runde();
}

$("wahl-tage").addEventListener("click", Waehlen);
$("wahl-nach").addEventListener("click", Waehlen);
document.addEventListener("visibilitychange", () => {
    if (!document.hidden && uhr === null && !laeuft)
        Runde();
});
ZeigeWahl();
Runde();
})();
