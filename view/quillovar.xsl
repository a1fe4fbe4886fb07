<?xml version="1.0" encoding="UTF-8"?>
<!--
  Quillovar's readable view of an Italian electronic invoice: one HTML page
  for the whole file, every body of a lotto in turn, with Italian labels and a
  print style for A4 pages (page numbers, and on every page after the first
  the invoice's number, date and supplier). XSLT 1.0, for libxslt or any
  other processor.

  Copy it and adapt it freely; give the copy to Quillovar with the setting
  FoglioStile=<path>. Elements are matched by their local name, so any
  namespace prefix the issuer chose works.

  Invoices come from strangers. This stylesheet writes their texts only with
  xsl:value-of (never disable-output-escaping), escapes the few it puts into
  the page's CSS, and makes links only from what the program passes through
  q:allegato(n): the relative, percent-encoded name of the file it wrote for
  the n-th Allegati block of the first body.

  Amounts are shown from the XML's own decimal text, digit for digit, never
  through binary floating point. The sums the page adds up itself come from
  q:somma(nodes, ...), the program's exact sum rounded to two decimals.
  Elsewhere (xsltproc, for instance) both functions are missing: the
  attachments are listed without links, and sums are made with XPath's
  sum(), rounded to two decimals.

  The page's size and the time to make it grow with the invoice's size: the
  header's parties are shown once, with the first body, however many bodies
  a lotto holds, and only the first of each is read.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:q="urn:quillovar:view"
    exclude-result-prefixes="q">

  <xsl:output method="html" encoding="UTF-8" indent="no"
      doctype-system="about:legacy-compat"/>

  <xsl:decimal-format name="it" decimal-separator="," grouping-separator="."
      NaN="" minus-sign="-"/>

  <!-- The page. -->
  <xsl:template match="/">
    <xsl:variable name="radice" select="local-name(*)"/>
    <xsl:variable name="testata" select="*/*[local-name()='FatturaElettronicaHeader'][1]"/>
    <xsl:variable name="corpi" select="*/*[local-name()='FatturaElettronicaBody']"/>
    <html lang="it">
      <head>
        <meta http-equiv="Content-Security-Policy"
            content="default-src 'none'; style-src 'unsafe-inline'; img-src data:"/>
        <meta name="referrer" content="no-referrer"/>
        <meta name="viewport" content="width=device-width, initial-scale=1"/>
        <title>
          <xsl:call-template name="titolo">
            <xsl:with-param name="testata" select="$testata"/>
            <xsl:with-param name="corpo" select="$corpi[1]"/>
          </xsl:call-template>
        </title>
        <style>
          <xsl:call-template name="stile"/>
          <xsl:call-template name="stile-pagine">
            <xsl:with-param name="testata" select="$testata"/>
            <xsl:with-param name="corpi" select="$corpi"/>
          </xsl:call-template>
        </style>
      </head>
      <body>
        <xsl:choose>
          <xsl:when test="$radice = 'FatturaElettronica'">
            <xsl:apply-templates select="*" mode="ordinaria"/>
          </xsl:when>
          <xsl:when test="$radice = 'FatturaElettronicaSemplificata'">
            <xsl:apply-templates select="*" mode="semplificata"/>
          </xsl:when>
          <xsl:otherwise>
            <h1>Documento non riconosciuto</h1>
            <p>L'elemento principale <code><xsl:value-of select="name(*)"/></code>
              non è quello di una fattura elettronica.</p>
          </xsl:otherwise>
        </xsl:choose>
      </body>
    </html>
  </xsl:template>

  <!-- "Fattura 12 del 05/03/2024 – Rossi Srl": the number and date of the
       first body, the supplier's name. -->
  <xsl:template name="titolo">
    <xsl:param name="testata"/>
    <xsl:param name="corpo"/>
    <xsl:variable name="documento" select="$corpo/*[local-name()='DatiGenerali'][1]/*[local-name()='DatiGeneraliDocumento'][1]"/>
    <xsl:text>Fattura </xsl:text>
    <xsl:value-of select="$documento/*[local-name()='Numero']"/>
    <xsl:if test="$documento/*[local-name()='Data']">
      <xsl:text> del </xsl:text>
      <xsl:call-template name="data">
        <xsl:with-param name="v" select="$documento/*[local-name()='Data']"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:variable name="nome">
      <xsl:call-template name="nome-cedente">
        <xsl:with-param name="testata" select="$testata"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:if test="normalize-space($nome) != ''">
      <xsl:text> – </xsl:text>
      <xsl:value-of select="$nome"/>
    </xsl:if>
  </xsl:template>

  <!-- The supplier's name, from the first CedentePrestatore only: its
       Anagrafica in an ordinary invoice, the element itself in a simplified
       one. -->
  <xsl:template name="nome-cedente">
    <xsl:param name="testata"/>
    <xsl:variable name="cedente" select="$testata/*[local-name()='CedentePrestatore'][1]"/>
    <xsl:variable name="anagrafica" select="$cedente/*[local-name()='DatiAnagrafici'][1]/*[local-name()='Anagrafica'][1]"/>
    <xsl:choose>
      <xsl:when test="$anagrafica">
        <xsl:call-template name="nome">
          <xsl:with-param name="anagrafica" select="$anagrafica"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="nome">
          <xsl:with-param name="anagrafica" select="$cedente"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- ===== Ordinary invoices ===== -->

  <xsl:template match="*" mode="ordinaria">
    <xsl:variable name="testata" select="*[local-name()='FatturaElettronicaHeader'][1]"/>
    <xsl:variable name="corpi" select="*[local-name()='FatturaElettronicaBody']"/>
    <xsl:variable name="quanti" select="count($corpi)"/>
    <xsl:for-each select="$corpi">
      <div class="fattura" style="page: f{position()}">
        <xsl:if test="$quanti &gt; 1">
          <p class="lotto">Lotto di <xsl:value-of select="$quanti"/> fatture:
            fattura <xsl:value-of select="position()"/></p>
        </xsl:if>
        <xsl:call-template name="intestazione">
          <xsl:with-param name="corpo" select="."/>
        </xsl:call-template>
        <xsl:choose>
          <xsl:when test="position() = 1">
            <xsl:call-template name="testata-ordinaria">
              <xsl:with-param name="testata" select="$testata"/>
              <xsl:with-param name="radice" select=".."/>
            </xsl:call-template>
          </xsl:when>
          <xsl:otherwise>
            <p class="lotto">Cedente, cessionario e dati della trasmissione
              come nella fattura 1 del lotto.</p>
          </xsl:otherwise>
        </xsl:choose>
        <xsl:call-template name="causale">
          <xsl:with-param name="corpo" select="."/>
        </xsl:call-template>
        <xsl:call-template name="linee">
          <xsl:with-param name="corpo" select="."/>
        </xsl:call-template>
        <xsl:call-template name="riepilogo">
          <xsl:with-param name="corpo" select="."/>
        </xsl:call-template>
        <xsl:call-template name="casse">
          <xsl:with-param name="corpo" select="."/>
        </xsl:call-template>
        <xsl:call-template name="ritenute">
          <xsl:with-param name="corpo" select="."/>
        </xsl:call-template>
        <xsl:call-template name="totali">
          <xsl:with-param name="corpo" select="."/>
        </xsl:call-template>
        <xsl:call-template name="riferimenti">
          <xsl:with-param name="generali" select="*[local-name()='DatiGenerali']"/>
        </xsl:call-template>
        <xsl:call-template name="trasporto">
          <xsl:with-param name="generali" select="*[local-name()='DatiGenerali']"/>
        </xsl:call-template>
        <xsl:call-template name="veicoli">
          <xsl:with-param name="corpo" select="."/>
        </xsl:call-template>
        <xsl:call-template name="pagamento">
          <xsl:with-param name="corpo" select="."/>
        </xsl:call-template>
        <xsl:call-template name="allegati">
          <xsl:with-param name="corpo" select="."/>
          <xsl:with-param name="primo" select="position() = 1"/>
        </xsl:call-template>
      </div>
    </xsl:for-each>
  </xsl:template>

  <!-- The header's parties and transmission data, once for the file. -->
  <xsl:template name="testata-ordinaria">
    <xsl:param name="testata"/>
    <xsl:param name="radice"/>
    <xsl:variable name="cedente" select="$testata/*[local-name()='CedentePrestatore'][1]"/>
    <xsl:variable name="cessionario" select="$testata/*[local-name()='CessionarioCommittente'][1]"/>
    <xsl:variable name="rappresentante" select="$testata/*[local-name()='RappresentanteFiscale'][1]"/>
    <xsl:variable name="terzo" select="$testata/*[local-name()='TerzoIntermediarioOSoggettoEmittente'][1]"/>
    <xsl:variable name="emittente" select="$testata/*[local-name()='SoggettoEmittente'][1]"/>
    <div class="soggetti">
      <xsl:for-each select="$cedente">
        <xsl:call-template name="soggetto">
          <xsl:with-param name="ruolo">Cedente / prestatore (fornitore)</xsl:with-param>
          <xsl:with-param name="classe">cedente</xsl:with-param>
          <xsl:with-param name="anagrafica" select="*[local-name()='DatiAnagrafici']/*[local-name()='Anagrafica']"/>
          <xsl:with-param name="fiscali" select="*[local-name()='DatiAnagrafici']"/>
          <xsl:with-param name="sede" select="*[local-name()='Sede']"/>
          <xsl:with-param name="stabile" select="*[local-name()='StabileOrganizzazione']"/>
          <xsl:with-param name="rea" select="*[local-name()='IscrizioneREA']"/>
          <xsl:with-param name="contatti" select="*[local-name()='Contatti']"/>
          <xsl:with-param name="riferimento" select="*[local-name()='RiferimentoAmministrazione']"/>
        </xsl:call-template>
      </xsl:for-each>
      <xsl:for-each select="$cessionario">
        <xsl:call-template name="soggetto">
          <xsl:with-param name="ruolo">Cessionario / committente (cliente)</xsl:with-param>
          <xsl:with-param name="classe">cessionario</xsl:with-param>
          <xsl:with-param name="anagrafica" select="*[local-name()='DatiAnagrafici']/*[local-name()='Anagrafica']"/>
          <xsl:with-param name="fiscali" select="*[local-name()='DatiAnagrafici']"/>
          <xsl:with-param name="sede" select="*[local-name()='Sede']"/>
          <xsl:with-param name="stabile" select="*[local-name()='StabileOrganizzazione']"/>
          <xsl:with-param name="rappresentante" select="*[local-name()='RappresentanteFiscale']"/>
        </xsl:call-template>
      </xsl:for-each>
      <xsl:for-each select="$rappresentante">
        <xsl:call-template name="soggetto">
          <xsl:with-param name="ruolo">Rappresentante fiscale del cedente / prestatore</xsl:with-param>
          <xsl:with-param name="classe">rappresentante</xsl:with-param>
          <xsl:with-param name="anagrafica" select="*[local-name()='DatiAnagrafici']/*[local-name()='Anagrafica']"/>
          <xsl:with-param name="fiscali" select="*[local-name()='DatiAnagrafici']"/>
        </xsl:call-template>
      </xsl:for-each>
      <xsl:if test="$terzo or $emittente">
        <div class="soggetto terzo">
          <h2>Terzo intermediario o soggetto emittente</h2>
          <xsl:for-each select="$terzo/*[local-name()='DatiAnagrafici']">
            <xsl:call-template name="dati-soggetto">
              <xsl:with-param name="anagrafica" select="*[local-name()='Anagrafica']"/>
              <xsl:with-param name="fiscali" select="."/>
            </xsl:call-template>
          </xsl:for-each>
          <xsl:call-template name="soggetto-emittente">
            <xsl:with-param name="codice" select="$emittente"/>
          </xsl:call-template>
        </div>
      </xsl:if>
    </div>
    <xsl:call-template name="trasmissione">
      <xsl:with-param name="dati" select="$testata/*[local-name()='DatiTrasmissione'][1]"/>
      <xsl:with-param name="radice" select="$radice"/>
    </xsl:call-template>
  </xsl:template>

  <xsl:template name="soggetto-emittente">
    <xsl:param name="codice"/>
    <xsl:if test="$codice">
      <p class="emittente">
        <xsl:text>Fattura emessa da: </xsl:text>
        <xsl:choose>
          <xsl:when test="$codice = 'CC'">il cessionario / committente</xsl:when>
          <xsl:when test="$codice = 'TZ'">un terzo</xsl:when>
        </xsl:choose>
        <xsl:text> (</xsl:text>
        <xsl:value-of select="$codice"/>
        <xsl:text>)</xsl:text>
      </p>
    </xsl:if>
  </xsl:template>

  <!-- Who sent the file through the exchange system, and to whom. -->
  <xsl:template name="trasmissione">
    <xsl:param name="dati"/>
    <xsl:param name="radice"/>
    <xsl:if test="$dati or $radice/@SistemaEmittente">
      <h2>Dati della trasmissione</h2>
      <table class="campi trasmissione">
        <tbody>
          <xsl:for-each select="$dati/*[local-name()='IdTrasmittente']">
            <tr><th>Trasmittente</th>
              <td><xsl:value-of select="*[local-name()='IdPaese']"/><xsl:value-of select="*[local-name()='IdCodice']"/></td></tr>
          </xsl:for-each>
          <xsl:for-each select="$dati/*[local-name()='ProgressivoInvio']">
            <tr><th>Progressivo di invio</th><td><xsl:value-of select="."/></td></tr>
          </xsl:for-each>
          <xsl:for-each select="$dati/*[local-name()='FormatoTrasmissione']">
            <tr><th>Formato</th>
              <td>
                <span class="formato"><xsl:value-of select="."/></span>
                <xsl:choose>
                  <xsl:when test=". = 'FPA12'"> – fattura verso la pubblica amministrazione</xsl:when>
                  <xsl:when test=". = 'FPR12'"> – fattura verso privati</xsl:when>
                  <xsl:when test=". = 'FSM10'"> – fattura semplificata verso privati</xsl:when>
                </xsl:choose>
              </td></tr>
          </xsl:for-each>
          <xsl:for-each select="$dati/*[local-name()='CodiceDestinatario']">
            <tr><th>
                <xsl:choose>
                  <xsl:when test="string-length(.) = 6">Codice ufficio destinatario (IPA)</xsl:when>
                  <xsl:otherwise>Codice destinatario</xsl:otherwise>
                </xsl:choose>
              </th><td><xsl:value-of select="."/></td></tr>
          </xsl:for-each>
          <xsl:for-each select="$dati/*[local-name()='PECDestinatario']">
            <tr><th>PEC destinatario</th><td><xsl:value-of select="."/></td></tr>
          </xsl:for-each>
          <xsl:for-each select="$dati/*[local-name()='ContattiTrasmittente']/*[local-name()='Telefono' or local-name()='Email']">
            <tr><th><xsl:value-of select="local-name()"/> del trasmittente</th><td><xsl:value-of select="."/></td></tr>
          </xsl:for-each>
          <xsl:for-each select="$radice/@SistemaEmittente">
            <tr><th>Sistema emittente</th><td><xsl:value-of select="."/></td></tr>
          </xsl:for-each>
        </tbody>
      </table>
    </xsl:if>
  </xsl:template>

  <xsl:template name="intestazione">
    <xsl:param name="corpo"/>
    <xsl:variable name="documento" select="$corpo/*[local-name()='DatiGenerali']/*[local-name()='DatiGeneraliDocumento']"/>
    <h1>
      <span class="tipo">
        <xsl:call-template name="tipo-documento">
          <xsl:with-param name="codice" select="string($documento/*[local-name()='TipoDocumento'])"/>
        </xsl:call-template>
      </span>
      <xsl:text> n. </xsl:text>
      <span class="numero"><xsl:value-of select="$documento/*[local-name()='Numero']"/></span>
      <xsl:text> del </xsl:text>
      <span class="data">
        <xsl:call-template name="data">
          <xsl:with-param name="v" select="$documento/*[local-name()='Data']"/>
        </xsl:call-template>
      </span>
    </h1>
    <p class="dati-documento">
      <span>Tipo documento: <xsl:value-of select="$documento/*[local-name()='TipoDocumento']"/></span>
      <span>Valuta: <span class="valuta"><xsl:value-of select="$documento/*[local-name()='Divisa']"/></span></span>
      <xsl:for-each select="$documento/*[local-name()='Art73']">
        <span>Emessa ai sensi dell'art. 73 DPR 633/72 (Art73: <xsl:value-of select="."/>)</span>
      </xsl:for-each>
      <xsl:for-each select="$documento/*[local-name()='BolloVirtuale']">
        <span>Bollo virtuale: <xsl:value-of select="."/></span>
      </xsl:for-each>
    </p>
  </xsl:template>

  <!-- A party in a box: name, tax identifiers, addresses, register entries,
       contacts. Any parameter may be empty. -->
  <xsl:template name="soggetto">
    <xsl:param name="ruolo"/>
    <xsl:param name="classe"/>
    <xsl:param name="anagrafica"/>
    <xsl:param name="fiscali"/>
    <xsl:param name="sede" select="/.."/>
    <xsl:param name="stabile" select="/.."/>
    <xsl:param name="rea" select="/.."/>
    <xsl:param name="contatti" select="/.."/>
    <xsl:param name="riferimento" select="/.."/>
    <xsl:param name="rappresentante" select="/.."/>
    <div class="soggetto {$classe}">
      <h2><xsl:value-of select="$ruolo"/></h2>
      <xsl:call-template name="dati-soggetto">
        <xsl:with-param name="anagrafica" select="$anagrafica"/>
        <xsl:with-param name="fiscali" select="$fiscali"/>
      </xsl:call-template>
      <xsl:for-each select="$sede[1]">
        <p class="indirizzo">
          <xsl:call-template name="indirizzo"/>
        </p>
      </xsl:for-each>
      <xsl:for-each select="$stabile[1]">
        <p class="stabile">
          <xsl:text>Stabile organizzazione: </xsl:text>
          <xsl:call-template name="indirizzo"/>
        </p>
      </xsl:for-each>
      <xsl:for-each select="$fiscali[1]/*[local-name()='RegimeFiscale']">
        <p class="regime">
          <xsl:text>Regime fiscale: </xsl:text>
          <xsl:call-template name="regime-fiscale">
            <xsl:with-param name="codice" select="string(.)"/>
          </xsl:call-template>
        </p>
      </xsl:for-each>
      <xsl:for-each select="$rea[1]">
        <p class="rea">
          <xsl:text>Iscrizione REA: </xsl:text>
          <xsl:value-of select="*[local-name()='Ufficio']"/>
          <xsl:text> n. </xsl:text>
          <xsl:value-of select="*[local-name()='NumeroREA']"/>
          <xsl:for-each select="*[local-name()='CapitaleSociale']">
            <xsl:text>; capitale sociale </xsl:text>
            <xsl:call-template name="numero">
              <xsl:with-param name="v" select="."/>
            </xsl:call-template>
          </xsl:for-each>
          <xsl:for-each select="*[local-name()='SocioUnico']">
            <xsl:text>; </xsl:text>
            <xsl:choose>
              <xsl:when test=". = 'SU'">socio unico</xsl:when>
              <xsl:when test=". = 'SM'">più soci</xsl:when>
            </xsl:choose>
            <xsl:text> (</xsl:text>
            <xsl:value-of select="."/>
            <xsl:text>)</xsl:text>
          </xsl:for-each>
          <xsl:for-each select="*[local-name()='StatoLiquidazione']">
            <xsl:text>; </xsl:text>
            <xsl:choose>
              <xsl:when test=". = 'LS'">in liquidazione</xsl:when>
              <xsl:when test=". = 'LN'">non in liquidazione</xsl:when>
            </xsl:choose>
            <xsl:text> (</xsl:text>
            <xsl:value-of select="."/>
            <xsl:text>)</xsl:text>
          </xsl:for-each>
        </p>
      </xsl:for-each>
      <xsl:for-each select="$contatti[1]/*[local-name()='Telefono' or local-name()='Fax' or local-name()='Email']">
        <p><xsl:value-of select="local-name()"/>: <xsl:value-of select="."/></p>
      </xsl:for-each>
      <xsl:for-each select="$riferimento[1]">
        <p>Riferimento amministrazione: <xsl:value-of select="."/></p>
      </xsl:for-each>
      <xsl:for-each select="$rappresentante[1]">
        <p class="rappresentante">
          <xsl:text>Rappresentante fiscale: </xsl:text>
          <xsl:call-template name="nome">
            <xsl:with-param name="anagrafica" select="."/>
          </xsl:call-template>
          <xsl:for-each select="*[local-name()='IdFiscaleIVA']">
            <xsl:text>, partita IVA </xsl:text>
            <xsl:value-of select="*[local-name()='IdPaese']"/>
            <xsl:value-of select="*[local-name()='IdCodice']"/>
          </xsl:for-each>
        </p>
      </xsl:for-each>
    </div>
  </xsl:template>

  <!-- Name, VAT number, tax code, EORI code and professional register. -->
  <xsl:template name="dati-soggetto">
    <xsl:param name="anagrafica"/>
    <xsl:param name="fiscali"/>
    <p class="nome">
      <xsl:call-template name="nome">
        <xsl:with-param name="anagrafica" select="$anagrafica[1]"/>
      </xsl:call-template>
    </p>
    <xsl:for-each select="$fiscali[1]/*[local-name()='IdFiscaleIVA']">
      <p>Partita IVA: <span class="piva"><xsl:value-of select="*[local-name()='IdPaese']"/><xsl:value-of select="*[local-name()='IdCodice']"/></span></p>
    </xsl:for-each>
    <xsl:for-each select="$fiscali[1]/*[local-name()='CodiceFiscale']">
      <p>Codice fiscale: <span class="cf"><xsl:value-of select="."/></span></p>
    </xsl:for-each>
    <xsl:for-each select="$anagrafica[1]/*[local-name()='CodEORI']">
      <p>Codice EORI: <xsl:value-of select="."/></p>
    </xsl:for-each>
    <xsl:for-each select="$fiscali[1][*[local-name()='AlboProfessionale' or local-name()='NumeroIscrizioneAlbo']]">
      <p class="albo">
        <xsl:text>Albo professionale: </xsl:text>
        <xsl:value-of select="*[local-name()='AlboProfessionale']"/>
        <xsl:for-each select="*[local-name()='ProvinciaAlbo']">
          <xsl:text> (</xsl:text>
          <xsl:value-of select="."/>
          <xsl:text>)</xsl:text>
        </xsl:for-each>
        <xsl:for-each select="*[local-name()='NumeroIscrizioneAlbo']">
          <xsl:text>, iscrizione n. </xsl:text>
          <xsl:value-of select="."/>
        </xsl:for-each>
        <xsl:for-each select="*[local-name()='DataIscrizioneAlbo']">
          <xsl:text> del </xsl:text>
          <xsl:call-template name="data">
            <xsl:with-param name="v" select="."/>
          </xsl:call-template>
        </xsl:for-each>
      </p>
    </xsl:for-each>
  </xsl:template>

  <!-- A company's name, or first and last name of a person, after the
       title when there is one: "Dott. Mario Rossi", "Spett. Rossi Srl". -->
  <xsl:template name="nome">
    <xsl:param name="anagrafica"/>
    <xsl:for-each select="$anagrafica[1]/*[local-name()='Titolo']">
      <span class="titolo"><xsl:value-of select="."/></span>
      <xsl:text> </xsl:text>
    </xsl:for-each>
    <xsl:choose>
      <xsl:when test="$anagrafica[1]/*[local-name()='Denominazione']">
        <xsl:value-of select="$anagrafica[1]/*[local-name()='Denominazione']"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:for-each select="$anagrafica[1]/*[local-name()='Nome' or local-name()='Cognome']">
          <xsl:if test="position() &gt; 1">
            <xsl:text> </xsl:text>
          </xsl:if>
          <xsl:value-of select="."/>
        </xsl:for-each>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- An address (the context node): street and number, postcode, town,
       province, and the country when it is not Italy. -->
  <xsl:template name="indirizzo">
    <xsl:value-of select="*[local-name()='Indirizzo']"/>
    <xsl:if test="*[local-name()='NumeroCivico']">
      <xsl:text> </xsl:text>
      <xsl:value-of select="*[local-name()='NumeroCivico']"/>
    </xsl:if>
    <br/>
    <xsl:value-of select="*[local-name()='CAP']"/>
    <xsl:text> </xsl:text>
    <xsl:value-of select="*[local-name()='Comune']"/>
    <xsl:if test="*[local-name()='Provincia']">
      <xsl:text> (</xsl:text>
      <xsl:value-of select="*[local-name()='Provincia']"/>
      <xsl:text>)</xsl:text>
    </xsl:if>
    <xsl:if test="*[local-name()='Nazione'] and *[local-name()='Nazione'] != 'IT'">
      <xsl:text> – </xsl:text>
      <xsl:value-of select="*[local-name()='Nazione']"/>
    </xsl:if>
  </xsl:template>

  <xsl:template name="causale">
    <xsl:param name="corpo"/>
    <xsl:variable name="causali" select="$corpo/*[local-name()='DatiGenerali']/*[local-name()='DatiGeneraliDocumento']/*[local-name()='Causale']"/>
    <xsl:if test="$causali">
      <h2>Causale</h2>
      <p class="causale testo">
        <xsl:for-each select="$causali">
          <xsl:if test="position() &gt; 1">
            <xsl:text> </xsl:text>
          </xsl:if>
          <xsl:value-of select="."/>
        </xsl:for-each>
      </p>
    </xsl:if>
  </xsl:template>

  <xsl:template name="linee">
    <xsl:param name="corpo"/>
    <xsl:variable name="linee" select="$corpo/*[local-name()='DatiBeniServizi']/*[local-name()='DettaglioLinee']"/>
    <xsl:if test="$linee">
      <h2>Dettaglio</h2>
      <table class="linee">
        <thead>
          <tr>
            <th>N.</th>
            <th>Descrizione</th>
            <th class="num">Quantità</th>
            <th>U.M.</th>
            <th class="num">Prezzo unitario</th>
            <th>Sconti / maggiorazioni</th>
            <th class="num">Importo</th>
            <th class="num">IVA</th>
          </tr>
        </thead>
        <tbody>
          <xsl:for-each select="$linee">
            <tr>
              <td><xsl:value-of select="*[local-name()='NumeroLinea']"/></td>
              <td class="testo">
                <xsl:for-each select="*[local-name()='TipoCessionePrestazione']">
                  <span class="cessione">
                    <xsl:choose>
                      <xsl:when test=". = 'SC'">Sconto</xsl:when>
                      <xsl:when test=". = 'PR'">Premio</xsl:when>
                      <xsl:when test=". = 'AB'">Abbuono</xsl:when>
                      <xsl:when test=". = 'AC'">Spesa accessoria</xsl:when>
                    </xsl:choose>
                    <xsl:text> (</xsl:text>
                    <xsl:value-of select="."/>
                    <xsl:text>)</xsl:text>
                  </span>
                  <xsl:text> </xsl:text>
                </xsl:for-each>
                <xsl:for-each select="*[local-name()='CodiceArticolo']">
                  <span class="codice">
                    <xsl:value-of select="*[local-name()='CodiceTipo']"/>
                    <xsl:text> </xsl:text>
                    <xsl:value-of select="*[local-name()='CodiceValore']"/>
                  </span>
                  <xsl:text> </xsl:text>
                </xsl:for-each>
                <xsl:value-of select="*[local-name()='Descrizione']"/>
                <xsl:if test="*[local-name()='DataInizioPeriodo'] or *[local-name()='DataFinePeriodo']">
                  <span class="periodo">
                    <xsl:text>Periodo: </xsl:text>
                    <xsl:call-template name="data">
                      <xsl:with-param name="v" select="*[local-name()='DataInizioPeriodo']"/>
                    </xsl:call-template>
                    <xsl:text> – </xsl:text>
                    <xsl:call-template name="data">
                      <xsl:with-param name="v" select="*[local-name()='DataFinePeriodo']"/>
                    </xsl:call-template>
                  </span>
                </xsl:if>
                <xsl:for-each select="*[local-name()='AltriDatiGestionali']">
                  <span class="gestionale">
                    <xsl:value-of select="*[local-name()='TipoDato']"/>
                    <xsl:text>:</xsl:text>
                    <xsl:for-each select="*[local-name()='RiferimentoTesto']">
                      <xsl:text> </xsl:text>
                      <xsl:value-of select="."/>
                    </xsl:for-each>
                    <xsl:for-each select="*[local-name()='RiferimentoNumero']">
                      <xsl:text> </xsl:text>
                      <xsl:call-template name="numero">
                        <xsl:with-param name="v" select="."/>
                      </xsl:call-template>
                    </xsl:for-each>
                    <xsl:for-each select="*[local-name()='RiferimentoData']">
                      <xsl:text> </xsl:text>
                      <xsl:call-template name="data">
                        <xsl:with-param name="v" select="."/>
                      </xsl:call-template>
                    </xsl:for-each>
                  </span>
                </xsl:for-each>
                <xsl:for-each select="*[local-name()='RiferimentoAmministrazione']">
                  <span class="nota">Riferimento amministrazione: <xsl:value-of select="."/></span>
                </xsl:for-each>
                <xsl:for-each select="*[local-name()='Ritenuta']">
                  <span class="nota">Soggetta a ritenuta (<xsl:value-of select="."/>)</span>
                </xsl:for-each>
              </td>
              <td class="num">
                <xsl:call-template name="numero">
                  <xsl:with-param name="v" select="*[local-name()='Quantita']"/>
                </xsl:call-template>
              </td>
              <td><xsl:value-of select="*[local-name()='UnitaMisura']"/></td>
              <td class="num">
                <xsl:call-template name="numero">
                  <xsl:with-param name="v" select="*[local-name()='PrezzoUnitario']"/>
                </xsl:call-template>
              </td>
              <td>
                <xsl:for-each select="*[local-name()='ScontoMaggiorazione']">
                  <div class="sconto"><xsl:call-template name="sconto"/></div>
                </xsl:for-each>
              </td>
              <td class="num">
                <xsl:call-template name="numero">
                  <xsl:with-param name="v" select="*[local-name()='PrezzoTotale']"/>
                </xsl:call-template>
              </td>
              <td class="num">
                <xsl:call-template name="aliquota">
                  <xsl:with-param name="dati" select="."/>
                </xsl:call-template>
              </td>
            </tr>
          </xsl:for-each>
        </tbody>
      </table>
    </xsl:if>
  </xsl:template>

  <!-- A discount or surcharge (the context node): "Sconto 10,00%",
       "Maggiorazione 5,00", "Sconto 10,00% = 3,50". -->
  <xsl:template name="sconto">
    <xsl:choose>
      <xsl:when test="*[local-name()='Tipo'] = 'SC'">Sconto</xsl:when>
      <xsl:when test="*[local-name()='Tipo'] = 'MG'">Maggiorazione</xsl:when>
      <xsl:otherwise><xsl:value-of select="*[local-name()='Tipo']"/></xsl:otherwise>
    </xsl:choose>
    <xsl:if test="*[local-name()='Percentuale']">
      <xsl:text> </xsl:text>
      <xsl:call-template name="numero">
        <xsl:with-param name="v" select="*[local-name()='Percentuale']"/>
      </xsl:call-template>
      <xsl:text>%</xsl:text>
    </xsl:if>
    <xsl:if test="*[local-name()='Importo']">
      <xsl:if test="*[local-name()='Percentuale']"> =</xsl:if>
      <xsl:text> </xsl:text>
      <xsl:call-template name="numero">
        <xsl:with-param name="v" select="*[local-name()='Importo']"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- The VAT rate of a line or summary row, or its nature when exempt. -->
  <xsl:template name="aliquota">
    <xsl:param name="dati"/>
    <xsl:variable name="aliquota" select="$dati/*[local-name()='AliquotaIVA']"/>
    <xsl:variable name="natura" select="string($dati/*[local-name()='Natura'])"/>
    <xsl:if test="$aliquota">
      <xsl:call-template name="numero">
        <xsl:with-param name="v" select="$aliquota"/>
      </xsl:call-template>
      <xsl:text>%</xsl:text>
    </xsl:if>
    <xsl:if test="$natura != ''">
      <span class="natura">
        <xsl:attribute name="title">
          <xsl:call-template name="natura">
            <xsl:with-param name="codice" select="$natura"/>
          </xsl:call-template>
        </xsl:attribute>
        <xsl:text> </xsl:text>
        <xsl:value-of select="$natura"/>
      </span>
    </xsl:if>
  </xsl:template>

  <xsl:template name="riepilogo">
    <xsl:param name="corpo"/>
    <xsl:variable name="righe" select="$corpo/*[local-name()='DatiBeniServizi']/*[local-name()='DatiRiepilogo']"/>
    <xsl:variable name="spese" select="boolean($righe/*[local-name()='SpeseAccessorie'])"/>
    <xsl:variable name="arrotondamenti" select="boolean($righe/*[local-name()='Arrotondamento'])"/>
    <xsl:if test="$righe">
      <h2>Riepilogo IVA</h2>
      <table class="riepilogo">
        <thead>
          <tr>
            <th>Aliquota / natura</th>
            <xsl:if test="$spese"><th class="num">Spese accessorie</th></xsl:if>
            <xsl:if test="$arrotondamenti"><th class="num">Arrotondamento</th></xsl:if>
            <th class="num">Imponibile</th>
            <th class="num">Imposta</th>
            <th>Esigibilità</th>
            <th>Riferimento normativo</th>
          </tr>
        </thead>
        <tbody>
          <xsl:for-each select="$righe">
            <tr>
              <td>
                <xsl:call-template name="aliquota">
                  <xsl:with-param name="dati" select="."/>
                </xsl:call-template>
                <xsl:if test="*[local-name()='Natura']">
                  <xsl:text> – </xsl:text>
                  <xsl:call-template name="natura">
                    <xsl:with-param name="codice" select="string(*[local-name()='Natura'])"/>
                  </xsl:call-template>
                </xsl:if>
              </td>
              <xsl:if test="$spese">
                <td class="num">
                  <xsl:call-template name="numero">
                    <xsl:with-param name="v" select="*[local-name()='SpeseAccessorie']"/>
                  </xsl:call-template>
                </td>
              </xsl:if>
              <xsl:if test="$arrotondamenti">
                <td class="num">
                  <xsl:call-template name="numero">
                    <xsl:with-param name="v" select="*[local-name()='Arrotondamento']"/>
                  </xsl:call-template>
                </td>
              </xsl:if>
              <td class="num">
                <xsl:call-template name="numero">
                  <xsl:with-param name="v" select="*[local-name()='ImponibileImporto']"/>
                </xsl:call-template>
              </td>
              <td class="num">
                <xsl:call-template name="numero">
                  <xsl:with-param name="v" select="*[local-name()='Imposta']"/>
                </xsl:call-template>
              </td>
              <td>
                <xsl:choose>
                  <xsl:when test="*[local-name()='EsigibilitaIVA'] = 'I'">immediata</xsl:when>
                  <xsl:when test="*[local-name()='EsigibilitaIVA'] = 'D'">differita</xsl:when>
                  <xsl:when test="*[local-name()='EsigibilitaIVA'] = 'S'">scissione dei pagamenti</xsl:when>
                  <xsl:otherwise><xsl:value-of select="*[local-name()='EsigibilitaIVA']"/></xsl:otherwise>
                </xsl:choose>
              </td>
              <td class="testo"><xsl:value-of select="*[local-name()='RiferimentoNormativo']"/></td>
            </tr>
          </xsl:for-each>
        </tbody>
      </table>
    </xsl:if>
  </xsl:template>

  <!-- Pension fund contributions, every field. -->
  <xsl:template name="casse">
    <xsl:param name="corpo"/>
    <xsl:variable name="casse" select="$corpo/*[local-name()='DatiGenerali']/*[local-name()='DatiGeneraliDocumento']/*[local-name()='DatiCassaPrevidenziale']"/>
    <xsl:if test="$casse">
      <h2>Cassa previdenziale</h2>
      <table class="casse">
        <thead>
          <tr>
            <th>Cassa</th>
            <th class="num">Aliquota contributo</th>
            <th class="num">Imponibile</th>
            <th class="num">Contributo</th>
            <th class="num">IVA</th>
            <th>Ritenuta</th>
            <th>Riferimento amministrazione</th>
          </tr>
        </thead>
        <tbody>
          <xsl:for-each select="$casse">
            <tr>
              <td class="testo">
                <xsl:call-template name="tipo-cassa">
                  <xsl:with-param name="codice" select="string(*[local-name()='TipoCassa'])"/>
                </xsl:call-template>
              </td>
              <td class="num">
                <xsl:for-each select="*[local-name()='AlCassa']">
                  <xsl:call-template name="numero">
                    <xsl:with-param name="v" select="."/>
                  </xsl:call-template>
                  <xsl:text>%</xsl:text>
                </xsl:for-each>
              </td>
              <td class="num">
                <xsl:call-template name="numero">
                  <xsl:with-param name="v" select="*[local-name()='ImponibileCassa']"/>
                </xsl:call-template>
              </td>
              <td class="num">
                <xsl:call-template name="numero">
                  <xsl:with-param name="v" select="*[local-name()='ImportoContributoCassa']"/>
                </xsl:call-template>
              </td>
              <td class="num">
                <xsl:call-template name="aliquota">
                  <xsl:with-param name="dati" select="."/>
                </xsl:call-template>
              </td>
              <td>
                <xsl:for-each select="*[local-name()='Ritenuta']">
                  <xsl:text>soggetto a ritenuta (</xsl:text>
                  <xsl:value-of select="."/>
                  <xsl:text>)</xsl:text>
                </xsl:for-each>
              </td>
              <td><xsl:value-of select="*[local-name()='RiferimentoAmministrazione']"/></td>
            </tr>
          </xsl:for-each>
        </tbody>
      </table>
    </xsl:if>
  </xsl:template>

  <!-- Withholding taxes and contributions withheld. -->
  <xsl:template name="ritenute">
    <xsl:param name="corpo"/>
    <xsl:variable name="ritenute" select="$corpo/*[local-name()='DatiGenerali']/*[local-name()='DatiGeneraliDocumento']/*[local-name()='DatiRitenuta']"/>
    <xsl:if test="$ritenute">
      <h2>Ritenute</h2>
      <table class="ritenute">
        <thead>
          <tr>
            <th>Tipo</th>
            <th class="num">Aliquota</th>
            <th class="num">Importo</th>
            <th>Causale del pagamento</th>
          </tr>
        </thead>
        <tbody>
          <xsl:for-each select="$ritenute">
            <tr>
              <td>
                <xsl:call-template name="tipo-ritenuta">
                  <xsl:with-param name="codice" select="string(*[local-name()='TipoRitenuta'])"/>
                </xsl:call-template>
              </td>
              <td class="num">
                <xsl:for-each select="*[local-name()='AliquotaRitenuta']">
                  <xsl:call-template name="numero">
                    <xsl:with-param name="v" select="."/>
                  </xsl:call-template>
                  <xsl:text>%</xsl:text>
                </xsl:for-each>
              </td>
              <td class="num">
                <xsl:call-template name="numero">
                  <xsl:with-param name="v" select="*[local-name()='ImportoRitenuta']"/>
                </xsl:call-template>
              </td>
              <td class="testo">
                <xsl:call-template name="causale-pagamento">
                  <xsl:with-param name="codice" select="string(*[local-name()='CausalePagamento'])"/>
                </xsl:call-template>
              </td>
            </tr>
          </xsl:for-each>
        </tbody>
      </table>
    </xsl:if>
  </xsl:template>

  <xsl:template name="totali">
    <xsl:param name="corpo"/>
    <xsl:variable name="documento" select="$corpo/*[local-name()='DatiGenerali']/*[local-name()='DatiGeneraliDocumento']"/>
    <xsl:variable name="riepilogo" select="$corpo/*[local-name()='DatiBeniServizi']/*[local-name()='DatiRiepilogo']"/>
    <h2>Totali</h2>
    <table class="totali">
      <tbody>
        <xsl:if test="$riepilogo">
          <tr>
            <th>Totale imponibile</th>
            <td class="num">
              <xsl:call-template name="somma">
                <xsl:with-param name="a" select="$riepilogo/*[local-name()='ImponibileImporto']"/>
              </xsl:call-template>
            </td>
          </tr>
          <tr>
            <th>Totale IVA</th>
            <td class="num">
              <xsl:call-template name="somma">
                <xsl:with-param name="a" select="$riepilogo/*[local-name()='Imposta']"/>
              </xsl:call-template>
            </td>
          </tr>
        </xsl:if>
        <xsl:for-each select="$documento/*[local-name()='ScontoMaggiorazione']">
          <tr>
            <th>Sconto / maggiorazione sul documento</th>
            <td class="num"><xsl:call-template name="sconto"/></td>
          </tr>
        </xsl:for-each>
        <xsl:for-each select="$documento/*[local-name()='DatiBollo']">
          <tr>
            <th>
              <xsl:text>Bollo</xsl:text>
              <xsl:for-each select="*[local-name()='BolloVirtuale']">
                <xsl:text> (bollo virtuale: </xsl:text>
                <xsl:value-of select="."/>
                <xsl:text>)</xsl:text>
              </xsl:for-each>
            </th>
            <td class="num">
              <xsl:call-template name="numero">
                <xsl:with-param name="v" select="*[local-name()='ImportoBollo']"/>
              </xsl:call-template>
            </td>
          </tr>
        </xsl:for-each>
        <xsl:for-each select="$documento/*[local-name()='Arrotondamento']">
          <tr>
            <th>Arrotondamento</th>
            <td class="num">
              <xsl:call-template name="numero">
                <xsl:with-param name="v" select="."/>
              </xsl:call-template>
            </td>
          </tr>
        </xsl:for-each>
        <tr class="totale">
          <th>
            <xsl:text>Totale documento</xsl:text>
            <xsl:if test="not($documento/*[local-name()='ImportoTotaleDocumento'])"> (dal riepilogo IVA)</xsl:if>
            <xsl:text> </xsl:text>
            <xsl:value-of select="$documento/*[local-name()='Divisa']"/>
          </th>
          <td class="num importo-totale">
            <xsl:choose>
              <xsl:when test="$documento/*[local-name()='ImportoTotaleDocumento']">
                <xsl:call-template name="numero">
                  <xsl:with-param name="v" select="$documento/*[local-name()='ImportoTotaleDocumento']"/>
                </xsl:call-template>
              </xsl:when>
              <xsl:otherwise>
                <xsl:call-template name="somma">
                  <xsl:with-param name="a" select="$riepilogo/*[local-name()='ImponibileImporto']"/>
                  <xsl:with-param name="b" select="$riepilogo/*[local-name()='Imposta']"/>
                </xsl:call-template>
              </xsl:otherwise>
            </xsl:choose>
          </td>
        </tr>
      </tbody>
    </table>
  </xsl:template>

  <!-- Orders, contracts, agreements, receipts, invoices, work progress
       stages, transport documents and the main invoice the invoice refers
       to. -->
  <xsl:template name="riferimenti">
    <xsl:param name="generali"/>
    <xsl:variable name="collegati" select="$generali/*[local-name()='DatiOrdineAcquisto' or local-name()='DatiContratto' or local-name()='DatiConvenzione' or local-name()='DatiRicezione' or local-name()='DatiFattureCollegate']"/>
    <xsl:variable name="sal" select="$generali/*[local-name()='DatiSAL']"/>
    <xsl:variable name="ddt" select="$generali/*[local-name()='DatiDDT']"/>
    <xsl:variable name="principale" select="$generali/*[local-name()='FatturaPrincipale']"/>
    <xsl:if test="$collegati or $sal or $ddt or $principale">
      <h2>Documenti collegati</h2>
      <table class="riferimenti">
        <thead>
          <tr>
            <th>Documento</th>
            <th>Numero</th>
            <th>Data</th>
            <th>Linee</th>
            <th>Codici</th>
          </tr>
        </thead>
        <tbody>
          <xsl:for-each select="$collegati">
            <tr>
              <td>
                <xsl:choose>
                  <xsl:when test="local-name() = 'DatiOrdineAcquisto'">Ordine di acquisto</xsl:when>
                  <xsl:when test="local-name() = 'DatiContratto'">Contratto</xsl:when>
                  <xsl:when test="local-name() = 'DatiConvenzione'">Convenzione</xsl:when>
                  <xsl:when test="local-name() = 'DatiRicezione'">Ricezione</xsl:when>
                  <xsl:otherwise>Fattura collegata</xsl:otherwise>
                </xsl:choose>
              </td>
              <td><xsl:value-of select="*[local-name()='IdDocumento']"/></td>
              <td>
                <xsl:call-template name="data">
                  <xsl:with-param name="v" select="*[local-name()='Data']"/>
                </xsl:call-template>
              </td>
              <td><xsl:call-template name="linee-riferite"/></td>
              <td>
                <xsl:for-each select="*[local-name()='NumItem' or local-name()='CodiceCommessaConvenzione' or local-name()='CodiceCUP' or local-name()='CodiceCIG']">
                  <span class="codice">
                    <xsl:choose>
                      <xsl:when test="local-name() = 'NumItem'">Voce</xsl:when>
                      <xsl:when test="local-name() = 'CodiceCommessaConvenzione'">Commessa</xsl:when>
                      <xsl:when test="local-name() = 'CodiceCUP'">CUP</xsl:when>
                      <xsl:otherwise>CIG</xsl:otherwise>
                    </xsl:choose>
                    <xsl:text> </xsl:text>
                    <xsl:value-of select="."/>
                  </span>
                  <xsl:text> </xsl:text>
                </xsl:for-each>
              </td>
            </tr>
          </xsl:for-each>
          <xsl:for-each select="$sal">
            <tr>
              <td>Stato avanzamento lavori</td>
              <td>fase <xsl:value-of select="*[local-name()='RiferimentoFase']"/></td>
              <td></td>
              <td></td>
              <td></td>
            </tr>
          </xsl:for-each>
          <xsl:for-each select="$ddt">
            <tr>
              <td>Documento di trasporto</td>
              <td><xsl:value-of select="*[local-name()='NumeroDDT']"/></td>
              <td>
                <xsl:call-template name="data">
                  <xsl:with-param name="v" select="*[local-name()='DataDDT']"/>
                </xsl:call-template>
              </td>
              <td><xsl:call-template name="linee-riferite"/></td>
              <td></td>
            </tr>
          </xsl:for-each>
          <xsl:for-each select="$principale">
            <tr>
              <td>Fattura principale</td>
              <td><xsl:value-of select="*[local-name()='NumeroFatturaPrincipale']"/></td>
              <td>
                <xsl:call-template name="data">
                  <xsl:with-param name="v" select="*[local-name()='DataFatturaPrincipale']"/>
                </xsl:call-template>
              </td>
              <td></td>
              <td></td>
            </tr>
          </xsl:for-each>
        </tbody>
      </table>
    </xsl:if>
  </xsl:template>

  <xsl:template name="linee-riferite">
    <xsl:for-each select="*[local-name()='RiferimentoNumeroLinea']">
      <xsl:if test="position() &gt; 1">, </xsl:if>
      <xsl:value-of select="."/>
    </xsl:for-each>
  </xsl:template>

  <!-- Transport: the carrier and every detail of the shipment. No heading
       when the element holds nothing. -->
  <xsl:template name="trasporto">
    <xsl:param name="generali"/>
    <xsl:for-each select="$generali/*[local-name()='DatiTrasporto'][normalize-space(.) != '']">
      <h2>Trasporto</h2>
      <table class="campi trasporto">
        <tbody>
          <xsl:for-each select="*[local-name()='DatiAnagraficiVettore']">
            <tr>
              <th>Vettore</th>
              <td>
                <div>
                  <xsl:call-template name="nome">
                    <xsl:with-param name="anagrafica" select="*[local-name()='Anagrafica']"/>
                  </xsl:call-template>
                </div>
                <xsl:for-each select="*[local-name()='IdFiscaleIVA']">
                  <div>Partita IVA: <xsl:value-of select="*[local-name()='IdPaese']"/><xsl:value-of select="*[local-name()='IdCodice']"/></div>
                </xsl:for-each>
                <xsl:for-each select="*[local-name()='CodiceFiscale']">
                  <div>Codice fiscale: <xsl:value-of select="."/></div>
                </xsl:for-each>
                <xsl:for-each select="*[local-name()='Anagrafica']/*[local-name()='CodEORI']">
                  <div>Codice EORI: <xsl:value-of select="."/></div>
                </xsl:for-each>
                <xsl:for-each select="*[local-name()='NumeroLicenzaGuida']">
                  <div>Licenza di guida n. <xsl:value-of select="."/></div>
                </xsl:for-each>
              </td>
            </tr>
          </xsl:for-each>
          <xsl:for-each select="*[local-name()='MezzoTrasporto']">
            <tr><th>Mezzo di trasporto</th><td><xsl:value-of select="."/></td></tr>
          </xsl:for-each>
          <xsl:for-each select="*[local-name()='CausaleTrasporto']">
            <tr><th>Causale del trasporto</th><td class="testo"><xsl:value-of select="."/></td></tr>
          </xsl:for-each>
          <xsl:for-each select="*[local-name()='NumeroColli']">
            <tr><th>Numero di colli</th><td><xsl:value-of select="."/></td></tr>
          </xsl:for-each>
          <xsl:for-each select="*[local-name()='Descrizione']">
            <tr><th>Descrizione dei beni</th><td class="testo"><xsl:value-of select="."/></td></tr>
          </xsl:for-each>
          <xsl:for-each select="*[local-name()='PesoLordo' or local-name()='PesoNetto']">
            <tr>
              <th>
                <xsl:choose>
                  <xsl:when test="local-name() = 'PesoLordo'">Peso lordo</xsl:when>
                  <xsl:otherwise>Peso netto</xsl:otherwise>
                </xsl:choose>
              </th>
              <td>
                <xsl:call-template name="numero">
                  <xsl:with-param name="v" select="."/>
                </xsl:call-template>
                <xsl:text> </xsl:text>
                <xsl:value-of select="../*[local-name()='UnitaMisuraPeso']"/>
              </td>
            </tr>
          </xsl:for-each>
          <xsl:if test="*[local-name()='UnitaMisuraPeso'] and not(*[local-name()='PesoLordo' or local-name()='PesoNetto'])">
            <tr><th>Unità di misura del peso</th><td><xsl:value-of select="*[local-name()='UnitaMisuraPeso']"/></td></tr>
          </xsl:if>
          <xsl:for-each select="*[local-name()='DataOraRitiro']">
            <tr><th>Ritiro</th><td><xsl:call-template name="data-ora"><xsl:with-param name="v" select="."/></xsl:call-template></td></tr>
          </xsl:for-each>
          <xsl:for-each select="*[local-name()='DataInizioTrasporto']">
            <tr><th>Inizio del trasporto</th><td><xsl:call-template name="data"><xsl:with-param name="v" select="."/></xsl:call-template></td></tr>
          </xsl:for-each>
          <xsl:for-each select="*[local-name()='TipoResa']">
            <tr><th>Resa (Incoterms)</th><td><xsl:value-of select="."/></td></tr>
          </xsl:for-each>
          <xsl:for-each select="*[local-name()='IndirizzoResa']">
            <tr><th>Luogo di resa</th><td><xsl:call-template name="indirizzo"/></td></tr>
          </xsl:for-each>
          <xsl:for-each select="*[local-name()='DataOraConsegna']">
            <tr><th>Consegna</th><td><xsl:call-template name="data-ora"><xsl:with-param name="v" select="."/></xsl:call-template></td></tr>
          </xsl:for-each>
        </tbody>
      </table>
    </xsl:for-each>
  </xsl:template>

  <!-- A new means of transport sold within the EU. -->
  <xsl:template name="veicoli">
    <xsl:param name="corpo"/>
    <xsl:for-each select="$corpo/*[local-name()='DatiVeicoli']">
      <h2>Veicolo</h2>
      <table class="campi veicoli">
        <tbody>
          <xsl:for-each select="*[local-name()='Data']">
            <tr><th>Prima immatricolazione</th><td><xsl:call-template name="data"><xsl:with-param name="v" select="."/></xsl:call-template></td></tr>
          </xsl:for-each>
          <xsl:for-each select="*[local-name()='TotalePercorso']">
            <tr><th>Percorso totale</th><td><xsl:value-of select="."/></td></tr>
          </xsl:for-each>
        </tbody>
      </table>
    </xsl:for-each>
  </xsl:template>

  <xsl:template name="pagamento">
    <xsl:param name="corpo"/>
    <xsl:variable name="pagamenti" select="$corpo/*[local-name()='DatiPagamento']"/>
    <xsl:if test="$pagamenti">
      <h2>Pagamento</h2>
      <xsl:for-each select="$pagamenti">
        <xsl:variable name="altre" select="boolean(*[local-name()='DettaglioPagamento']/*[local-name()='ScontoPagamentoAnticipato' or local-name()='DataLimitePagamentoAnticipato' or local-name()='PenalitaPagamentiRitardati' or local-name()='DataDecorrenzaPenale' or local-name()='CodicePagamento'])"/>
        <p class="condizioni">
          <xsl:text>Condizioni: </xsl:text>
          <xsl:choose>
            <xsl:when test="*[local-name()='CondizioniPagamento'] = 'TP01'">pagamento a rate</xsl:when>
            <xsl:when test="*[local-name()='CondizioniPagamento'] = 'TP02'">pagamento completo</xsl:when>
            <xsl:when test="*[local-name()='CondizioniPagamento'] = 'TP03'">anticipo</xsl:when>
            <xsl:otherwise><xsl:value-of select="*[local-name()='CondizioniPagamento']"/></xsl:otherwise>
          </xsl:choose>
        </p>
        <table class="pagamento">
          <thead>
            <tr>
              <th>Modalità</th>
              <th>Scadenza</th>
              <th class="num">Importo</th>
              <th>Coordinate</th>
              <xsl:if test="$altre"><th>Altre condizioni</th></xsl:if>
            </tr>
          </thead>
          <tbody>
            <xsl:for-each select="*[local-name()='DettaglioPagamento']">
              <tr>
                <td>
                  <xsl:call-template name="modalita">
                    <xsl:with-param name="codice" select="string(*[local-name()='ModalitaPagamento'])"/>
                  </xsl:call-template>
                  <xsl:if test="*[local-name()='Beneficiario']">
                    <xsl:text>, a favore di </xsl:text>
                    <xsl:value-of select="*[local-name()='Beneficiario']"/>
                  </xsl:if>
                  <xsl:if test="*[local-name()='CognomeQuietanzante' or local-name()='NomeQuietanzante' or local-name()='CFQuietanzante' or local-name()='TitoloQuietanzante']">
                    <span class="nota">
                      <xsl:text>Quietanzante: </xsl:text>
                      <xsl:for-each select="*[local-name()='TitoloQuietanzante' or local-name()='NomeQuietanzante' or local-name()='CognomeQuietanzante']">
                        <xsl:sort select="string-length(substring-before('TNC', substring(local-name(), 1, 1)))" data-type="number"/>
                        <xsl:value-of select="."/>
                        <xsl:text> </xsl:text>
                      </xsl:for-each>
                      <xsl:for-each select="*[local-name()='CFQuietanzante']">
                        <xsl:text>(codice fiscale </xsl:text>
                        <xsl:value-of select="."/>
                        <xsl:text>)</xsl:text>
                      </xsl:for-each>
                    </span>
                  </xsl:if>
                </td>
                <td>
                  <xsl:call-template name="data">
                    <xsl:with-param name="v" select="*[local-name()='DataScadenzaPagamento']"/>
                  </xsl:call-template>
                  <xsl:if test="*[local-name()='GiorniTerminiPagamento']">
                    <xsl:if test="*[local-name()='DataScadenzaPagamento']">, </xsl:if>
                    <xsl:value-of select="*[local-name()='GiorniTerminiPagamento']"/>
                    <xsl:text> giorni</xsl:text>
                  </xsl:if>
                  <xsl:for-each select="*[local-name()='DataRiferimentoTerminiPagamento']">
                    <xsl:text> dal </xsl:text>
                    <xsl:call-template name="data">
                      <xsl:with-param name="v" select="."/>
                    </xsl:call-template>
                  </xsl:for-each>
                </td>
                <td class="num">
                  <xsl:call-template name="numero">
                    <xsl:with-param name="v" select="*[local-name()='ImportoPagamento']"/>
                  </xsl:call-template>
                </td>
                <td>
                  <xsl:if test="*[local-name()='IstitutoFinanziario']">
                    <xsl:value-of select="*[local-name()='IstitutoFinanziario']"/>
                    <xsl:text> </xsl:text>
                  </xsl:if>
                  <xsl:if test="*[local-name()='IBAN']">
                    <span class="iban">IBAN <xsl:value-of select="*[local-name()='IBAN']"/></span>
                  </xsl:if>
                  <xsl:for-each select="*[local-name()='ABI' or local-name()='CAB' or local-name()='BIC']">
                    <xsl:text> </xsl:text>
                    <xsl:value-of select="local-name()"/>
                    <xsl:text> </xsl:text>
                    <xsl:value-of select="."/>
                  </xsl:for-each>
                  <xsl:for-each select="*[local-name()='CodUfficioPostale']">
                    <xsl:text> Ufficio postale </xsl:text>
                    <xsl:value-of select="."/>
                  </xsl:for-each>
                </td>
                <xsl:if test="$altre">
                  <td>
                    <xsl:for-each select="*[local-name()='ScontoPagamentoAnticipato']">
                      <div>
                        <xsl:text>Sconto per pagamento anticipato </xsl:text>
                        <xsl:call-template name="numero">
                          <xsl:with-param name="v" select="."/>
                        </xsl:call-template>
                        <xsl:for-each select="../*[local-name()='DataLimitePagamentoAnticipato']">
                          <xsl:text> entro il </xsl:text>
                          <xsl:call-template name="data">
                            <xsl:with-param name="v" select="."/>
                          </xsl:call-template>
                        </xsl:for-each>
                      </div>
                    </xsl:for-each>
                    <xsl:if test="not(*[local-name()='ScontoPagamentoAnticipato'])">
                      <xsl:for-each select="*[local-name()='DataLimitePagamentoAnticipato']">
                        <div>
                          <xsl:text>Pagamento anticipato entro il </xsl:text>
                          <xsl:call-template name="data">
                            <xsl:with-param name="v" select="."/>
                          </xsl:call-template>
                        </div>
                      </xsl:for-each>
                    </xsl:if>
                    <xsl:for-each select="*[local-name()='PenalitaPagamentiRitardati']">
                      <div>
                        <xsl:text>Penale per ritardato pagamento </xsl:text>
                        <xsl:call-template name="numero">
                          <xsl:with-param name="v" select="."/>
                        </xsl:call-template>
                        <xsl:for-each select="../*[local-name()='DataDecorrenzaPenale']">
                          <xsl:text> dal </xsl:text>
                          <xsl:call-template name="data">
                            <xsl:with-param name="v" select="."/>
                          </xsl:call-template>
                        </xsl:for-each>
                      </div>
                    </xsl:for-each>
                    <xsl:if test="not(*[local-name()='PenalitaPagamentiRitardati'])">
                      <xsl:for-each select="*[local-name()='DataDecorrenzaPenale']">
                        <div>
                          <xsl:text>Penale dal </xsl:text>
                          <xsl:call-template name="data">
                            <xsl:with-param name="v" select="."/>
                          </xsl:call-template>
                        </div>
                      </xsl:for-each>
                    </xsl:if>
                    <xsl:for-each select="*[local-name()='CodicePagamento']">
                      <div>Codice pagamento: <xsl:value-of select="."/></div>
                    </xsl:for-each>
                  </td>
                </xsl:if>
              </tr>
            </xsl:for-each>
          </tbody>
        </table>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>

  <!-- The attachments; those of the first body link to the files the
       program wrote. -->
  <xsl:template name="allegati">
    <xsl:param name="corpo"/>
    <xsl:param name="primo"/>
    <xsl:variable name="allegati" select="$corpo/*[local-name()='Allegati']"/>
    <xsl:if test="$allegati">
      <h2>Allegati</h2>
      <table class="allegati">
        <thead>
          <tr>
            <th>File</th>
            <th>Formato</th>
            <th>Descrizione</th>
          </tr>
        </thead>
        <tbody>
          <xsl:for-each select="$allegati">
            <xsl:variable name="collegamento">
              <xsl:if test="$primo and function-available('q:allegato')">
                <xsl:value-of select="q:allegato(position())"/>
              </xsl:if>
            </xsl:variable>
            <tr>
              <td class="testo">
                <xsl:choose>
                  <xsl:when test="string($collegamento) != ''">
                    <a href="{$collegamento}" class="allegato"><xsl:value-of select="*[local-name()='NomeAttachment']"/></a>
                  </xsl:when>
                  <xsl:otherwise>
                    <xsl:value-of select="*[local-name()='NomeAttachment']"/>
                  </xsl:otherwise>
                </xsl:choose>
                <xsl:if test="*[local-name()='AlgoritmoCompressione']">
                  <xsl:text> (compresso, </xsl:text>
                  <xsl:value-of select="*[local-name()='AlgoritmoCompressione']"/>
                  <xsl:text>)</xsl:text>
                </xsl:if>
              </td>
              <td><xsl:value-of select="*[local-name()='FormatoAttachment']"/></td>
              <td class="testo"><xsl:value-of select="*[local-name()='DescrizioneAttachment']"/></td>
            </tr>
          </xsl:for-each>
        </tbody>
      </table>
    </xsl:if>
  </xsl:template>

  <!-- ===== Simplified invoices ===== -->

  <xsl:template match="*" mode="semplificata">
    <xsl:variable name="testata" select="*[local-name()='FatturaElettronicaHeader'][1]"/>
    <xsl:variable name="corpi" select="*[local-name()='FatturaElettronicaBody']"/>
    <xsl:variable name="quanti" select="count($corpi)"/>
    <xsl:for-each select="$corpi">
      <xsl:variable name="documento" select="*[local-name()='DatiGenerali']/*[local-name()='DatiGeneraliDocumento']"/>
      <xsl:variable name="beni" select="*[local-name()='DatiBeniServizi']"/>
      <div class="fattura semplificata" style="page: f{position()}">
        <xsl:if test="$quanti &gt; 1">
          <p class="lotto">Lotto di <xsl:value-of select="$quanti"/> fatture:
            fattura <xsl:value-of select="position()"/></p>
        </xsl:if>
        <xsl:call-template name="intestazione">
          <xsl:with-param name="corpo" select="."/>
        </xsl:call-template>
        <p class="avviso">Fattura semplificata</p>
        <xsl:choose>
          <xsl:when test="position() = 1">
            <xsl:call-template name="testata-semplificata">
              <xsl:with-param name="testata" select="$testata"/>
              <xsl:with-param name="radice" select=".."/>
            </xsl:call-template>
          </xsl:when>
          <xsl:otherwise>
            <p class="lotto">Cedente, cessionario e dati della trasmissione
              come nella fattura 1 del lotto.</p>
          </xsl:otherwise>
        </xsl:choose>
        <xsl:for-each select="*[local-name()='DatiGenerali']/*[local-name()='DatiFatturaRettificata']">
          <p class="rettifica">
            <xsl:text>Rettifica la fattura n. </xsl:text>
            <xsl:value-of select="*[local-name()='NumeroFR']"/>
            <xsl:text> del </xsl:text>
            <xsl:call-template name="data">
              <xsl:with-param name="v" select="*[local-name()='DataFR']"/>
            </xsl:call-template>
            <xsl:if test="*[local-name()='ElementiRettificati']">
              <xsl:text>: </xsl:text>
              <xsl:value-of select="*[local-name()='ElementiRettificati']"/>
            </xsl:if>
          </p>
        </xsl:for-each>
        <xsl:if test="$beni">
          <h2>Beni e servizi</h2>
          <table class="linee">
            <thead>
              <tr>
                <th>Descrizione</th>
                <th class="num">Importo (IVA inclusa)</th>
                <th class="num">Imposta</th>
                <th class="num">IVA</th>
                <th>Riferimento normativo</th>
              </tr>
            </thead>
            <tbody>
              <xsl:for-each select="$beni">
                <tr>
                  <td class="testo"><xsl:value-of select="*[local-name()='Descrizione']"/></td>
                  <td class="num">
                    <xsl:call-template name="numero">
                      <xsl:with-param name="v" select="*[local-name()='Importo']"/>
                    </xsl:call-template>
                  </td>
                  <td class="num">
                    <xsl:call-template name="numero">
                      <xsl:with-param name="v" select="*[local-name()='DatiIVA']/*[local-name()='Imposta']"/>
                    </xsl:call-template>
                  </td>
                  <td class="num">
                    <xsl:if test="*[local-name()='DatiIVA']/*[local-name()='Aliquota']">
                      <xsl:call-template name="numero">
                        <xsl:with-param name="v" select="*[local-name()='DatiIVA']/*[local-name()='Aliquota']"/>
                      </xsl:call-template>
                      <xsl:text>%</xsl:text>
                    </xsl:if>
                    <xsl:for-each select="*[local-name()='Natura']">
                      <span class="natura">
                        <xsl:attribute name="title">
                          <xsl:call-template name="natura">
                            <xsl:with-param name="codice" select="string(.)"/>
                          </xsl:call-template>
                        </xsl:attribute>
                        <xsl:text> </xsl:text>
                        <xsl:value-of select="."/>
                      </span>
                    </xsl:for-each>
                  </td>
                  <td class="testo"><xsl:value-of select="*[local-name()='RiferimentoNormativo']"/></td>
                </tr>
              </xsl:for-each>
            </tbody>
          </table>
        </xsl:if>
        <h2>Totali</h2>
        <table class="totali">
          <tbody>
            <tr class="totale">
              <th>
                <xsl:text>Totale documento </xsl:text>
                <xsl:value-of select="$documento/*[local-name()='Divisa']"/>
              </th>
              <td class="num importo-totale">
                <xsl:call-template name="somma">
                  <xsl:with-param name="a" select="$beni/*[local-name()='Importo']"/>
                </xsl:call-template>
              </td>
            </tr>
          </tbody>
        </table>
        <xsl:call-template name="allegati">
          <xsl:with-param name="corpo" select="."/>
          <xsl:with-param name="primo" select="position() = 1"/>
        </xsl:call-template>
      </div>
    </xsl:for-each>
  </xsl:template>

  <xsl:template name="testata-semplificata">
    <xsl:param name="testata"/>
    <xsl:param name="radice"/>
    <xsl:variable name="cessionario" select="$testata/*[local-name()='CessionarioCommittente'][1]"/>
    <div class="soggetti">
      <xsl:for-each select="$testata/*[local-name()='CedentePrestatore'][1]">
        <xsl:call-template name="soggetto">
          <xsl:with-param name="ruolo">Cedente / prestatore (fornitore)</xsl:with-param>
          <xsl:with-param name="classe">cedente</xsl:with-param>
          <xsl:with-param name="anagrafica" select="."/>
          <xsl:with-param name="fiscali" select="."/>
          <xsl:with-param name="sede" select="*[local-name()='Sede']"/>
          <xsl:with-param name="stabile" select="*[local-name()='StabileOrganizzazione']"/>
          <xsl:with-param name="rea" select="*[local-name()='IscrizioneREA']"/>
          <xsl:with-param name="rappresentante" select="*[local-name()='RappresentanteFiscale']"/>
        </xsl:call-template>
      </xsl:for-each>
      <xsl:for-each select="$cessionario">
        <xsl:variable name="altri" select="*[local-name()='AltriDatiIdentificativi']"/>
        <xsl:call-template name="soggetto">
          <xsl:with-param name="ruolo">Cessionario / committente (cliente)</xsl:with-param>
          <xsl:with-param name="classe">cessionario</xsl:with-param>
          <xsl:with-param name="anagrafica" select="$altri"/>
          <xsl:with-param name="fiscali" select="*[local-name()='IdentificativiFiscali']"/>
          <xsl:with-param name="sede" select="$altri/*[local-name()='Sede']"/>
          <xsl:with-param name="stabile" select="$altri/*[local-name()='StabileOrganizzazione']"/>
          <xsl:with-param name="rappresentante" select="$altri/*[local-name()='RappresentanteFiscale']"/>
        </xsl:call-template>
      </xsl:for-each>
      <xsl:for-each select="$testata/*[local-name()='SoggettoEmittente'][1]">
        <div class="soggetto terzo">
          <h2>Soggetto emittente</h2>
          <xsl:call-template name="soggetto-emittente">
            <xsl:with-param name="codice" select="."/>
          </xsl:call-template>
        </div>
      </xsl:for-each>
    </div>
    <xsl:call-template name="trasmissione">
      <xsl:with-param name="dati" select="$testata/*[local-name()='DatiTrasmissione'][1]"/>
      <xsl:with-param name="radice" select="$radice"/>
    </xsl:call-template>
  </xsl:template>

  <!-- ===== Values ===== -->

  <!-- A date written YYYY-MM-DD as DD/MM/YYYY; anything else as it stands. -->
  <xsl:template name="data">
    <xsl:param name="v"/>
    <xsl:variable name="s" select="string($v)"/>
    <xsl:choose>
      <xsl:when test="string-length($s) = 10 and substring($s, 5, 1) = '-' and substring($s, 8, 1) = '-'">
        <xsl:value-of select="concat(substring($s, 9, 2), '/', substring($s, 6, 2), '/', substring($s, 1, 4))"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="$s"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- A date and time written YYYY-MM-DDThh:mm:ss[.fff][zone] as
       "DD/MM/YYYY hh:mm:ss" and the zone as written ("+02:00", "Z");
       anything else as it stands. -->
  <xsl:template name="data-ora">
    <xsl:param name="v"/>
    <xsl:variable name="s" select="normalize-space($v)"/>
    <xsl:variable name="ora" select="substring-after($s, 'T')"/>
    <xsl:choose>
      <xsl:when test="string-length(substring-before($s, 'T')) = 10 and string-length($ora) &gt;= 8">
        <xsl:call-template name="data">
          <xsl:with-param name="v" select="substring-before($s, 'T')"/>
        </xsl:call-template>
        <xsl:text> </xsl:text>
        <xsl:value-of select="substring($ora, 1, 8)"/>
        <xsl:variable name="resto" select="substring($ora, 9)"/>
        <xsl:choose>
          <xsl:when test="contains($resto, 'Z')"> UTC</xsl:when>
          <xsl:when test="contains($resto, '+')"> +<xsl:value-of select="substring-after($resto, '+')"/></xsl:when>
          <xsl:when test="contains($resto, '-')"> -<xsl:value-of select="substring-after($resto, '-')"/></xsl:when>
        </xsl:choose>
      </xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="$s"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- A decimal numeral the Italian way, from its text and never through a
       binary number: "-48644522360.96227886" as "-48.644.522.360,96227886",
       "2.5" as "2,50", "10.00000000" as "10,00" (at least two decimals;
       further zeros at the end dropped). Text that is no numeral is shown as
       it stands. No recursion, so that no text can run the processor out of
       depth. -->
  <xsl:template name="numero">
    <xsl:param name="v"/>
    <xsl:variable name="s" select="normalize-space($v)"/>
    <xsl:variable name="segno" select="substring($s, 1, 1)"/>
    <xsl:variable name="corpo">
      <xsl:choose>
        <xsl:when test="$segno = '-' or $segno = '+'"><xsl:value-of select="substring($s, 2)"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="$s"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:choose>
      <xsl:when test="$corpo = '' or $corpo = '.' or translate($corpo, '0123456789.', '') != '' or string-length(translate($corpo, '0123456789', '')) &gt; 1">
        <xsl:value-of select="$v"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:variable name="intero" select="substring-before(concat($corpo, '.'), '.')"/>
        <xsl:variable name="decimali" select="substring-after($corpo, '.')"/>
        <xsl:if test="$segno = '-'">-</xsl:if>
        <xsl:call-template name="migliaia">
          <xsl:with-param name="cifre">
            <xsl:choose>
              <xsl:when test="translate($intero, '0', '') = ''">0</xsl:when>
              <xsl:otherwise>
                <xsl:value-of select="substring($intero, 1 + string-length(substring-before(translate($intero, '123456789', '#########'), '#')))"/>
              </xsl:otherwise>
            </xsl:choose>
          </xsl:with-param>
        </xsl:call-template>
        <xsl:text>,</xsl:text>
        <xsl:variable name="otto" select="substring(concat($decimali, '00000000'), 1, 8)"/>
        <xsl:choose>
          <xsl:when test="string-length($decimali) &gt; 8"><xsl:value-of select="$decimali"/></xsl:when>
          <xsl:when test="substring($otto, 3) = '000000'"><xsl:value-of select="substring($otto, 1, 2)"/></xsl:when>
          <xsl:when test="substring($otto, 4) = '00000'"><xsl:value-of select="substring($otto, 1, 3)"/></xsl:when>
          <xsl:when test="substring($otto, 5) = '0000'"><xsl:value-of select="substring($otto, 1, 4)"/></xsl:when>
          <xsl:when test="substring($otto, 6) = '000'"><xsl:value-of select="substring($otto, 1, 5)"/></xsl:when>
          <xsl:when test="substring($otto, 7) = '00'"><xsl:value-of select="substring($otto, 1, 6)"/></xsl:when>
          <xsl:when test="substring($otto, 8) = '0'"><xsl:value-of select="substring($otto, 1, 7)"/></xsl:when>
          <xsl:otherwise><xsl:value-of select="$otto"/></xsl:otherwise>
        </xsl:choose>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Digits grouped by three with ".": up to 24 digits, more as they
       stand. -->
  <xsl:template name="migliaia">
    <xsl:param name="cifre"/>
    <xsl:variable name="n" select="string-length($cifre)"/>
    <xsl:choose>
      <xsl:when test="$n &gt; 24"><xsl:value-of select="$cifre"/></xsl:when>
      <xsl:otherwise>
        <xsl:variable name="h" select="(($n + 2) mod 3) + 1"/>
        <xsl:value-of select="substring($cifre, 1, $h)"/>
        <xsl:if test="$n &gt; $h"><xsl:value-of select="concat('.', substring($cifre, $h + 1, 3))"/></xsl:if>
        <xsl:if test="$n &gt; $h + 3"><xsl:value-of select="concat('.', substring($cifre, $h + 4, 3))"/></xsl:if>
        <xsl:if test="$n &gt; $h + 6"><xsl:value-of select="concat('.', substring($cifre, $h + 7, 3))"/></xsl:if>
        <xsl:if test="$n &gt; $h + 9"><xsl:value-of select="concat('.', substring($cifre, $h + 10, 3))"/></xsl:if>
        <xsl:if test="$n &gt; $h + 12"><xsl:value-of select="concat('.', substring($cifre, $h + 13, 3))"/></xsl:if>
        <xsl:if test="$n &gt; $h + 15"><xsl:value-of select="concat('.', substring($cifre, $h + 16, 3))"/></xsl:if>
        <xsl:if test="$n &gt; $h + 18"><xsl:value-of select="concat('.', substring($cifre, $h + 19, 3))"/></xsl:if>
        <xsl:if test="$n &gt; $h + 21"><xsl:value-of select="concat('.', substring($cifre, $h + 22, 3))"/></xsl:if>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The sum of the amounts in a and b, rounded to two decimals: exact
       with the program's q:somma; elsewhere XPath's sum(), rounded. "n.d."
       when an amount is no number. -->
  <xsl:template name="somma">
    <xsl:param name="a" select="/.."/>
    <xsl:param name="b" select="/.."/>
    <xsl:variable name="totale">
      <xsl:choose>
        <xsl:when test="function-available('q:somma')">
          <xsl:value-of select="q:somma($a, $b)"/>
        </xsl:when>
        <xsl:otherwise>
          <xsl:value-of select="format-number(sum($a) + sum($b), '0.00')"/>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:choose>
      <xsl:when test="$totale = '' or $totale = 'NaN'">n.d.</xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="numero">
          <xsl:with-param name="v" select="$totale"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Text for a CSS string between double quotes inside <style>: the first
       100 characters, with backslash, quotes, line breaks and "<" escaped, so
       that the text can neither end the string nor the style element. -->
  <xsl:template name="stringa-css">
    <xsl:param name="t"/>
    <xsl:text>"</xsl:text>
    <xsl:call-template name="caratteri-css">
      <xsl:with-param name="t" select="substring(normalize-space($t), 1, 100)"/>
    </xsl:call-template>
    <xsl:text>"</xsl:text>
  </xsl:template>

  <xsl:template name="caratteri-css">
    <xsl:param name="t"/>
    <xsl:choose>
      <xsl:when test="translate($t, concat('\&quot;&lt;&#10;&#13;', &quot;'&quot;), '') = $t">
        <xsl:value-of select="$t"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="caratteri-css-uno-a-uno">
          <xsl:with-param name="t" select="$t"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Character by character, for the rare text that needs escapes. -->
  <xsl:template name="caratteri-css-uno-a-uno">
    <xsl:param name="t"/>
    <xsl:if test="$t != ''">
      <xsl:variable name="c" select="substring($t, 1, 1)"/>
      <xsl:choose>
        <xsl:when test="$c = '\'">\5C </xsl:when>
        <xsl:when test="$c = '&quot;'">\22 </xsl:when>
        <xsl:when test="$c = &quot;'&quot;">\27 </xsl:when>
        <xsl:when test="$c = '&lt;'">\3C </xsl:when>
        <xsl:when test="$c = '&#10;' or $c = '&#13;'">\A </xsl:when>
        <xsl:otherwise><xsl:value-of select="$c"/></xsl:otherwise>
      </xsl:choose>
      <xsl:call-template name="caratteri-css-uno-a-uno">
        <xsl:with-param name="t" select="substring($t, 2)"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>


  <!-- ===== Code lists =====
       Each list is a text "|code=description ... |" that descrizione looks
       codes up in: one expression per list rather than one per code keeps
       the stylesheet quick to compile, which every page pays. -->

  <!-- The description of a code in a list, or "" for a code it lacks. -->
  <xsl:template name="descrizione">
    <xsl:param name="tabella"/>
    <xsl:param name="codice"/>
    <xsl:if test="$codice != '' and not(contains($codice, '|')) and not(contains($codice, '='))">
      <xsl:value-of select="normalize-space(substring-before(substring-after($tabella, concat('|', $codice, '=')), '|'))"/>
    </xsl:if>
  </xsl:template>

  <!-- "RF19 – Regime forfettario": the code, and its description when the
       list has it. -->
  <xsl:template name="codice-descritto">
    <xsl:param name="tabella"/>
    <xsl:param name="codice"/>
    <xsl:variable name="descrizione">
      <xsl:call-template name="descrizione">
        <xsl:with-param name="tabella" select="$tabella"/>
        <xsl:with-param name="codice" select="$codice"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:value-of select="$codice"/>
    <xsl:if test="$descrizione != ''">
      <xsl:text> – </xsl:text>
      <xsl:value-of select="$descrizione"/>
    </xsl:if>
  </xsl:template>

  <xsl:variable name="tipi-documento">
    |TD01=Fattura
    |TD02=Acconto / anticipo su fattura
    |TD03=Acconto / anticipo su parcella
    |TD04=Nota di credito
    |TD05=Nota di debito
    |TD06=Parcella
    |TD07=Fattura semplificata
    |TD08=Nota di credito semplificata
    |TD09=Nota di debito semplificata
    |TD16=Integrazione fattura reverse charge interno
    |TD17=Integrazione / autofattura per acquisto servizi dall'estero
    |TD18=Integrazione per acquisto di beni intracomunitari
    |TD19=Integrazione / autofattura per acquisto di beni ex art. 17 c. 2 DPR 633/72
    |TD20=Autofattura per regolarizzazione e integrazione delle fatture
    |TD21=Autofattura per splafonamento
    |TD22=Estrazione beni da deposito IVA
    |TD23=Estrazione beni da deposito IVA con versamento dell'IVA
    |TD24=Fattura differita (art. 21, c. 4, lett. a)
    |TD25=Fattura differita (art. 21, c. 4, terzo periodo, lett. b)
    |TD26=Cessione di beni ammortizzabili e passaggi interni
    |TD27=Fattura per autoconsumo o per cessioni gratuite senza rivalsa
    |TD28=Acquisti da San Marino con IVA
    |TD29=Comunicazione per omessa o irregolare fatturazione
    |</xsl:variable>

  <xsl:variable name="nature">
    |N1=escluse ex art. 15 DPR 633/72
    |N2=non soggette
    |N2.1=non soggette ad IVA ai sensi degli artt. da 7 a 7-septies DPR 633/72
    |N2.2=non soggette, altri casi
    |N3=non imponibili
    |N3.1=non imponibili, esportazioni
    |N3.2=non imponibili, cessioni intracomunitarie
    |N3.3=non imponibili, cessioni verso San Marino
    |N3.4=non imponibili, operazioni assimilate alle cessioni all'esportazione
    |N3.5=non imponibili, a seguito di dichiarazioni d'intento
    |N3.6=non imponibili, altre operazioni che non concorrono alla formazione del plafond
    |N4=esenti
    |N5=regime del margine / IVA non esposta in fattura
    |N6=inversione contabile
    |N6.1=inversione contabile, cessione di rottami e altri materiali di recupero
    |N6.2=inversione contabile, cessione di oro e argento puro
    |N6.3=inversione contabile, subappalto nel settore edile
    |N6.4=inversione contabile, cessione di fabbricati
    |N6.5=inversione contabile, cessione di telefoni cellulari
    |N6.6=inversione contabile, cessione di prodotti elettronici
    |N6.7=inversione contabile, prestazioni comparto edile e settori connessi
    |N6.8=inversione contabile, operazioni settore energetico
    |N6.9=inversione contabile, altri casi
    |N7=IVA assolta in altro stato UE (vendite a distanza, servizi di telecomunicazione, teleradiodiffusione ed elettronici)
    |</xsl:variable>

  <xsl:variable name="regimi-fiscali">
    |RF01=Ordinario
    |RF02=Contribuenti minimi (art. 1, c. 96-117, L. 244/2007)
    |RF03=Nuove iniziative produttive (art. 13, L. 388/2000)
    |RF04=Agricoltura e attività connesse e pesca (artt. 34 e 34-bis, DPR 633/72)
    |RF05=Vendita sali e tabacchi (art. 74, c. 1, DPR 633/72)
    |RF06=Commercio dei fiammiferi (art. 74, c. 1, DPR 633/72)
    |RF07=Editoria (art. 74, c. 1, DPR 633/72)
    |RF08=Gestione di servizi di telefonia pubblica (art. 74, c. 1, DPR 633/72)
    |RF09=Rivendita di documenti di trasporto pubblico e di sosta (art. 74, c. 1, DPR 633/72)
    |RF10=Intrattenimenti, giochi e altre attività di cui alla tariffa allegata al DPR 640/72 (art. 74, c. 6, DPR 633/72)
    |RF11=Agenzie di viaggi e turismo (art. 74-ter, DPR 633/72)
    |RF12=Agriturismo (art. 5, c. 2, L. 413/1991)
    |RF13=Vendite a domicilio (art. 25-bis, c. 6, DPR 600/73)
    |RF14=Rivendita di beni usati, di oggetti d'arte, d'antiquariato o da collezione (art. 36, DL 41/1995)
    |RF15=Agenzie di vendite all'asta di oggetti d'arte, antiquariato o da collezione (art. 40-bis, DL 41/1995)
    |RF16=IVA per cassa P.A. (art. 6, c. 5, DPR 633/72)
    |RF17=IVA per cassa (art. 32-bis, DL 83/2012)
    |RF18=Altro
    |RF19=Regime forfettario (art. 1, c. 54-89, L. 190/2014)
    |</xsl:variable>

  <xsl:variable name="tipi-ritenuta">
    |RT01=Ritenuta di acconto persone fisiche
    |RT02=Ritenuta di acconto persone giuridiche
    |RT03=Contributo INPS
    |RT04=Contributo ENASARCO
    |RT05=Contributo ENPAM
    |RT06=Altro contributo previdenziale
    |</xsl:variable>

  <!-- The payment's causes, as the withholding agents' certification
       (Certificazione Unica) names them. -->
  <xsl:variable name="causali-pagamento">
    |A=Prestazioni di lavoro autonomo rientranti nell'esercizio di arte o professione abituale
    |B=Utilizzazione economica, da parte dell'autore o dell'inventore, di opere dell'ingegno, brevetti industriali e processi, formule o informazioni
    |C=Utili da contratti di associazione in partecipazione e di cointeressenza con apporto di solo lavoro
    |D=Utili spettanti ai soci promotori e ai soci fondatori delle società di capitali
    |E=Levata di protesti cambiari da parte dei segretari comunali
    |G=Indennità per la cessazione di attività sportiva professionale
    |H=Indennità per la cessazione dei rapporti di agenzia delle persone fisiche e delle società di persone
    |I=Indennità per la cessazione da funzioni notarili
    |L=Utilizzazione economica di opere dell'ingegno, brevetti e processi, percepita da aventi causa a titolo gratuito
    |L1=Utilizzazione economica di opere dell'ingegno, brevetti e processi, percepita da chi ha acquistato i diritti a titolo oneroso
    |M=Prestazioni di lavoro autonomo non esercitate abitualmente
    |M1=Redditi derivanti dall'assunzione di obblighi di fare, di non fare o permettere
    |M2=Prestazioni di lavoro autonomo non esercitate abitualmente con obbligo di iscrizione alla Gestione Separata ENPAPI
    |N=Indennità di trasferta, rimborsi forfetari, premi e compensi per attività sportive dilettantistiche
    |O=Prestazioni di lavoro autonomo non esercitate abitualmente, senza obbligo di iscrizione alla gestione separata
    |O1=Obblighi di fare, di non fare o permettere, senza obbligo di iscrizione alla gestione separata
    |P=Compensi a non residenti senza stabile organizzazione per l'uso di attrezzature industriali, commerciali o scientifiche in Italia
    |Q=Provvigioni ad agente o rappresentante di commercio monomandatario
    |R=Provvigioni ad agente o rappresentante di commercio plurimandatario
    |S=Provvigioni a commissionario
    |T=Provvigioni a mediatore
    |U=Provvigioni a procacciatore di affari
    |V=Provvigioni a incaricato per le vendite a domicilio o per la vendita porta a porta e ambulante di giornali
    |V1=Redditi da attività commerciali non esercitate abitualmente
    |V2=Prestazioni non esercitate abitualmente rese dagli incaricati alla vendita diretta a domicilio
    |W=Corrispettivi per prestazioni relative a contratti d'appalto (art. 25-ter DPR 600/73)
    |X=Canoni corrisposti nel 2004 da società o enti residenti a società o stabili organizzazioni di altri stati UE
    |Y=Canoni corrisposti dal 1° gennaio 2005 al 26 luglio 2005 da società o enti residenti
    |Z=Titolo diverso dai precedenti (fino al 2020)
    |ZO=Titolo diverso dai precedenti
    |</xsl:variable>

  <xsl:variable name="tipi-cassa">
    |TC01=Cassa nazionale previdenza e assistenza avvocati e procuratori legali
    |TC02=Cassa previdenza dottori commercialisti
    |TC03=Cassa previdenza e assistenza geometri
    |TC04=Cassa nazionale previdenza e assistenza ingegneri e architetti liberi professionisti
    |TC05=Cassa nazionale del notariato
    |TC06=Cassa nazionale previdenza e assistenza ragionieri e periti commerciali
    |TC07=Ente nazionale assistenza agenti e rappresentanti di commercio (ENASARCO)
    |TC08=Ente nazionale previdenza e assistenza consulenti del lavoro (ENPACL)
    |TC09=Ente nazionale previdenza e assistenza medici (ENPAM)
    |TC10=Ente nazionale previdenza e assistenza farmacisti (ENPAF)
    |TC11=Ente nazionale previdenza e assistenza veterinari (ENPAV)
    |TC12=Ente nazionale previdenza e assistenza impiegati dell'agricoltura (ENPAIA)
    |TC13=Fondo previdenza impiegati imprese di spedizione e agenzie marittime
    |TC14=Istituto nazionale previdenza giornalisti italiani (INPGI)
    |TC15=Opera nazionale assistenza orfani sanitari italiani (ONAOSI)
    |TC16=Cassa autonoma assistenza integrativa giornalisti italiani (CASAGIT)
    |TC17=Ente previdenza periti industriali e periti industriali laureati (EPPI)
    |TC18=Ente previdenza e assistenza pluricategoriale (EPAP)
    |TC19=Ente nazionale previdenza e assistenza biologi (ENPAB)
    |TC20=Ente nazionale previdenza e assistenza professione infermieristica (ENPAPI)
    |TC21=Ente nazionale previdenza e assistenza psicologi (ENPAP)
    |TC22=INPS
    |</xsl:variable>

  <xsl:variable name="modalita-pagamento">
    |MP01=Contanti
    |MP02=Assegno
    |MP03=Assegno circolare
    |MP04=Contanti presso Tesoreria
    |MP05=Bonifico
    |MP06=Vaglia cambiario
    |MP07=Bollettino bancario
    |MP08=Carta di pagamento
    |MP09=RID
    |MP10=RID utenze
    |MP11=RID veloce
    |MP12=RIBA
    |MP13=MAV
    |MP14=Quietanza erario
    |MP15=Giroconto su conti di contabilità speciale
    |MP16=Domiciliazione bancaria
    |MP17=Domiciliazione postale
    |MP18=Bollettino di c/c postale
    |MP19=SEPA Direct Debit
    |MP20=SEPA Direct Debit CORE
    |MP21=SEPA Direct Debit B2B
    |MP22=Trattenuta su somme già riscosse
    |MP23=PagoPA
    |</xsl:variable>

  <xsl:template name="tipo-documento">
    <xsl:param name="codice"/>
    <xsl:variable name="descrizione">
      <xsl:call-template name="descrizione">
        <xsl:with-param name="tabella" select="$tipi-documento"/>
        <xsl:with-param name="codice" select="$codice"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:choose>
      <xsl:when test="$descrizione != ''"><xsl:value-of select="$descrizione"/></xsl:when>
      <xsl:when test="$codice = ''">Documento</xsl:when>
      <xsl:otherwise>Documento <xsl:value-of select="$codice"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="natura">
    <xsl:param name="codice"/>
    <xsl:variable name="descrizione">
      <xsl:call-template name="descrizione">
        <xsl:with-param name="tabella" select="$nature"/>
        <xsl:with-param name="codice" select="$codice"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:choose>
      <xsl:when test="$descrizione != ''"><xsl:value-of select="$descrizione"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="$codice"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="regime-fiscale">
    <xsl:param name="codice"/>
    <xsl:call-template name="codice-descritto">
      <xsl:with-param name="tabella" select="$regimi-fiscali"/>
      <xsl:with-param name="codice" select="$codice"/>
    </xsl:call-template>
  </xsl:template>

  <xsl:template name="tipo-ritenuta">
    <xsl:param name="codice"/>
    <xsl:call-template name="codice-descritto">
      <xsl:with-param name="tabella" select="$tipi-ritenuta"/>
      <xsl:with-param name="codice" select="$codice"/>
    </xsl:call-template>
  </xsl:template>

  <xsl:template name="causale-pagamento">
    <xsl:param name="codice"/>
    <xsl:call-template name="codice-descritto">
      <xsl:with-param name="tabella" select="$causali-pagamento"/>
      <xsl:with-param name="codice" select="$codice"/>
    </xsl:call-template>
  </xsl:template>

  <xsl:template name="tipo-cassa">
    <xsl:param name="codice"/>
    <xsl:call-template name="codice-descritto">
      <xsl:with-param name="tabella" select="$tipi-cassa"/>
      <xsl:with-param name="codice" select="$codice"/>
    </xsl:call-template>
  </xsl:template>

  <xsl:template name="modalita">
    <xsl:param name="codice"/>
    <xsl:variable name="descrizione">
      <xsl:call-template name="descrizione">
        <xsl:with-param name="tabella" select="$modalita-pagamento"/>
        <xsl:with-param name="codice" select="$codice"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:choose>
      <xsl:when test="$descrizione != ''"><xsl:value-of select="$descrizione"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="$codice"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="stile">
    body { font: 11pt/1.35 "DejaVu Sans", Arial, sans-serif; color: #111;
           max-width: 190mm; margin: 1.5em auto; padding: 0 1em; }
    h1 { font-size: 16pt; margin: 0.2em 0; }
    h2 { font-size: 11pt; margin: 1.2em 0 0.3em; text-transform: uppercase;
         letter-spacing: 0.04em; color: #444; }
    p { margin: 0.2em 0; }
    .fattura + .fattura { border-top: 2px solid #888; margin-top: 2em; padding-top: 1em; }
    .lotto, .avviso { color: #555; font-style: italic; }
    .dati-documento span { margin-right: 1.5em; }
    .soggetti { display: flex; flex-wrap: wrap; gap: 1em; margin-top: 0.8em; }
    .soggetto { flex: 1 1 40%; border: 1px solid #bbb; padding: 0.4em 0.7em; }
    .soggetto h2 { margin-top: 0.2em; }
    .soggetto .nome { font-weight: bold; }
    .stabile, .rea, .albo, .regime, .rappresentante, .emittente { font-size: 9.5pt; }
    table { width: 100%; border-collapse: collapse; }
    th, td { border-bottom: 1px solid #ccc; padding: 0.2em 0.4em; vertical-align: top;
             text-align: left; }
    thead th { background: #eee; font-size: 9.5pt; }
    table.campi th { width: 30%; font-weight: normal; color: #444; }
    table.casse td:first-child { width: 35%; }
    table.linee td.testo { width: 35%; }
    table.trasmissione { font-size: 9.5pt; }
    .num { text-align: right; white-space: nowrap; }
    .testo { white-space: pre-line; overflow-wrap: anywhere; }
    .codice, .periodo, .cessione { display: inline-block; color: #555; font-size: 9.5pt; }
    .periodo, .gestionale, .nota { display: block; color: #555; font-size: 9.5pt; }
    div.sconto + div.sconto { border-top: 1px dotted #ccc; }
    table.totali { width: auto; margin-left: auto; }
    tr.totale th, tr.totale td { font-weight: bold; border-top: 2px solid #444; }
    @page { size: A4; margin: 16mm 12mm 14mm;
      @bottom-right { content: "pagina " counter(page) " di " counter(pages);
                      font: 8pt "DejaVu Sans", Arial, sans-serif; color: #555; } }
    @media print {
      body { font-size: 9.5pt; max-width: none; margin: 0; padding: 0; }
      .fattura + .fattura { border: 0; margin: 0; padding: 0; }
      thead { display: table-header-group; }
      tr, .soggetto, div.sconto { break-inside: avoid; }
      h1, h2 { break-after: avoid; }
      a { color: inherit; text-decoration: none; }
    }
  </xsl:template>

  <!-- The printed pages' running heads: the supplier on every page and each
       body's number and date on its own pages (a named page per body), but
       not on the first page, which shows them in full. The texts are the
       invoice's, so they go through stringa-css. -->
  <xsl:template name="stile-pagine">
    <xsl:param name="testata"/>
    <xsl:param name="corpi"/>
    <xsl:variable name="cedente">
      <xsl:call-template name="nome-cedente">
        <xsl:with-param name="testata" select="$testata"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:text>&#10;    @page { @top-right { content: </xsl:text>
    <xsl:call-template name="stringa-css">
      <xsl:with-param name="t" select="$cedente"/>
    </xsl:call-template>
    <xsl:text>; font: 8pt "DejaVu Sans", Arial, sans-serif; color: #555; } }&#10;</xsl:text>
    <xsl:for-each select="$corpi">
      <xsl:variable name="documento" select="*[local-name()='DatiGenerali']/*[local-name()='DatiGeneraliDocumento']"/>
      <xsl:variable name="testa">
        <xsl:text>Fattura n. </xsl:text>
        <xsl:value-of select="$documento/*[local-name()='Numero']"/>
        <xsl:text> del </xsl:text>
        <xsl:call-template name="data">
          <xsl:with-param name="v" select="$documento/*[local-name()='Data']"/>
        </xsl:call-template>
      </xsl:variable>
      <xsl:text>    @page f</xsl:text>
      <xsl:value-of select="position()"/>
      <xsl:text> { @top-left { content: </xsl:text>
      <xsl:call-template name="stringa-css">
        <xsl:with-param name="t" select="$testa"/>
      </xsl:call-template>
      <xsl:text>; font: 8pt "DejaVu Sans", Arial, sans-serif; color: #555; } }&#10;</xsl:text>
    </xsl:for-each>
    <xsl:text>    @page :first { @top-left { content: none; } @top-right { content: none; } }&#10;</xsl:text>
    <xsl:text>    @page f1:first { @top-left { content: none; } @top-right { content: none; } }&#10;</xsl:text>
  </xsl:template>

</xsl:stylesheet>
