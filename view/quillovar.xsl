<?xml version="1.0" encoding="UTF-8"?>
<!--
  Quillovar's readable view of an Italian electronic invoice: one HTML page
  for the whole file, every body of a lotto in turn, with Italian labels and a
  print style for A4 pages. XSLT 1.0, for libxslt or any other processor.

  Copy it and adapt it freely; give the copy to Quillovar with the setting
  FoglioStile=<path>. Elements are matched by their local name, so any
  namespace prefix the issuer chose works.

  Invoices come from strangers. This stylesheet writes their texts only with
  xsl:value-of (never disable-output-escaping) and makes links only from what
  the program passes through q:allegato(n): the relative, percent-encoded
  name of the file it wrote for the n-th Allegati block of the first body.
  Elsewhere (xsltproc, for instance) the function is missing and the
  attachments are listed without links.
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
    <html lang="it">
      <head>
        <meta http-equiv="Content-Security-Policy"
            content="default-src 'none'; style-src 'unsafe-inline'; img-src data:"/>
        <meta name="referrer" content="no-referrer"/>
        <meta name="viewport" content="width=device-width, initial-scale=1"/>
        <title>
          <xsl:call-template name="titolo"/>
        </title>
        <style>
          <xsl:call-template name="stile"/>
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

  <xsl:template name="titolo">
    <xsl:variable name="documento" select="*/*[local-name()='FatturaElettronicaBody'][1]/*[local-name()='DatiGenerali']/*[local-name()='DatiGeneraliDocumento']"/>
    <xsl:variable name="cedente" select="*/*[local-name()='FatturaElettronicaHeader']/*[local-name()='CedentePrestatore']"/>
    <xsl:text>Fattura </xsl:text>
    <xsl:value-of select="$documento/*[local-name()='Numero']"/>
    <xsl:if test="$documento/*[local-name()='Data']">
      <xsl:text> del </xsl:text>
      <xsl:call-template name="data">
        <xsl:with-param name="v" select="$documento/*[local-name()='Data']"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:variable name="nome">
      <xsl:call-template name="nome">
        <xsl:with-param name="anagrafica" select="$cedente/*[local-name()='DatiAnagrafici']/*[local-name()='Anagrafica'] | $cedente"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:if test="normalize-space($nome) != ''">
      <xsl:text> – </xsl:text>
      <xsl:value-of select="$nome"/>
    </xsl:if>
  </xsl:template>

  <!-- ===== Ordinary invoices ===== -->

  <xsl:template match="*" mode="ordinaria">
    <xsl:variable name="testata" select="*[local-name()='FatturaElettronicaHeader']"/>
    <xsl:variable name="corpi" select="*[local-name()='FatturaElettronicaBody']"/>
    <xsl:for-each select="$corpi">
      <div class="fattura">
        <xsl:if test="count($corpi) &gt; 1">
          <p class="lotto">Lotto di <xsl:value-of select="count($corpi)"/> fatture:
            fattura <xsl:value-of select="position()"/></p>
        </xsl:if>
        <xsl:call-template name="intestazione">
          <xsl:with-param name="corpo" select="."/>
        </xsl:call-template>
        <div class="soggetti">
          <xsl:for-each select="$testata/*[local-name()='CedentePrestatore']">
            <xsl:call-template name="soggetto">
              <xsl:with-param name="ruolo">Cedente / prestatore (fornitore)</xsl:with-param>
              <xsl:with-param name="classe">cedente</xsl:with-param>
              <xsl:with-param name="anagrafica" select="*[local-name()='DatiAnagrafici']/*[local-name()='Anagrafica']"/>
              <xsl:with-param name="fiscali" select="*[local-name()='DatiAnagrafici']"/>
              <xsl:with-param name="sede" select="*[local-name()='Sede']"/>
              <xsl:with-param name="contatti" select="*[local-name()='Contatti']"/>
            </xsl:call-template>
          </xsl:for-each>
          <xsl:for-each select="$testata/*[local-name()='CessionarioCommittente']">
            <xsl:call-template name="soggetto">
              <xsl:with-param name="ruolo">Cessionario / committente (cliente)</xsl:with-param>
              <xsl:with-param name="classe">cessionario</xsl:with-param>
              <xsl:with-param name="anagrafica" select="*[local-name()='DatiAnagrafici']/*[local-name()='Anagrafica']"/>
              <xsl:with-param name="fiscali" select="*[local-name()='DatiAnagrafici']"/>
              <xsl:with-param name="sede" select="*[local-name()='Sede']"/>
            </xsl:call-template>
          </xsl:for-each>
        </div>
        <xsl:call-template name="causale">
          <xsl:with-param name="corpo" select="."/>
        </xsl:call-template>
        <xsl:call-template name="linee">
          <xsl:with-param name="corpo" select="."/>
        </xsl:call-template>
        <xsl:call-template name="riepilogo">
          <xsl:with-param name="corpo" select="."/>
        </xsl:call-template>
        <xsl:call-template name="totali">
          <xsl:with-param name="corpo" select="."/>
        </xsl:call-template>
        <xsl:call-template name="riferimenti">
          <xsl:with-param name="generali" select="*[local-name()='DatiGenerali']"/>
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
      <xsl:if test="$documento/*[local-name()='Art73']">
        <span>Emessa ai sensi dell'art. 73 DPR 633/72</span>
      </xsl:if>
    </p>
  </xsl:template>

  <!-- A supplier or customer: name, tax identifiers, address, contacts. -->
  <xsl:template name="soggetto">
    <xsl:param name="ruolo"/>
    <xsl:param name="classe"/>
    <xsl:param name="anagrafica"/>
    <xsl:param name="fiscali"/>
    <xsl:param name="sede"/>
    <xsl:param name="contatti" select="/.."/>
    <div class="soggetto {$classe}">
      <h2><xsl:value-of select="$ruolo"/></h2>
      <p class="nome">
        <xsl:call-template name="nome">
          <xsl:with-param name="anagrafica" select="$anagrafica"/>
        </xsl:call-template>
      </p>
      <xsl:for-each select="$fiscali/*[local-name()='IdFiscaleIVA']">
        <p>Partita IVA: <span class="piva"><xsl:value-of select="*[local-name()='IdPaese']"/><xsl:value-of select="*[local-name()='IdCodice']"/></span></p>
      </xsl:for-each>
      <xsl:for-each select="$fiscali/*[local-name()='CodiceFiscale']">
        <p>Codice fiscale: <span class="cf"><xsl:value-of select="."/></span></p>
      </xsl:for-each>
      <xsl:for-each select="$sede">
        <p class="indirizzo">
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
        </p>
      </xsl:for-each>
      <xsl:for-each select="$fiscali/*[local-name()='RegimeFiscale']">
        <p>Regime fiscale: <xsl:value-of select="."/></p>
      </xsl:for-each>
      <xsl:for-each select="$contatti/*[local-name()='Telefono' or local-name()='Email' or local-name()='Fax']">
        <p><xsl:value-of select="local-name()"/>: <xsl:value-of select="."/></p>
      </xsl:for-each>
    </div>
  </xsl:template>

  <!-- A company's name, or title, first and last name of a person. -->
  <xsl:template name="nome">
    <xsl:param name="anagrafica"/>
    <xsl:choose>
      <xsl:when test="$anagrafica/*[local-name()='Denominazione']">
        <xsl:value-of select="$anagrafica/*[local-name()='Denominazione']"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:for-each select="$anagrafica/*[local-name()='Titolo' or local-name()='Nome' or local-name()='Cognome']">
          <xsl:if test="position() &gt; 1">
            <xsl:text> </xsl:text>
          </xsl:if>
          <xsl:value-of select="."/>
        </xsl:for-each>
      </xsl:otherwise>
    </xsl:choose>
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
                  <xsl:call-template name="sconto"/>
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

  <xsl:template name="sconto">
    <span class="sconto">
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
        <xsl:text> </xsl:text>
        <xsl:call-template name="numero">
          <xsl:with-param name="v" select="*[local-name()='Importo']"/>
        </xsl:call-template>
      </xsl:if>
    </span>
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
    <xsl:if test="$righe">
      <h2>Riepilogo IVA</h2>
      <table class="riepilogo">
        <thead>
          <tr>
            <th>Aliquota / natura</th>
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

  <xsl:template name="totali">
    <xsl:param name="corpo"/>
    <xsl:variable name="documento" select="$corpo/*[local-name()='DatiGenerali']/*[local-name()='DatiGeneraliDocumento']"/>
    <xsl:variable name="riepilogo" select="$corpo/*[local-name()='DatiBeniServizi']/*[local-name()='DatiRiepilogo']"/>
    <xsl:variable name="imponibile" select="sum($riepilogo/*[local-name()='ImponibileImporto'])"/>
    <xsl:variable name="imposta" select="sum($riepilogo/*[local-name()='Imposta'])"/>
    <h2>Totali</h2>
    <table class="totali">
      <tbody>
        <xsl:if test="$riepilogo">
          <tr>
            <th>Totale imponibile</th>
            <td class="num">
              <xsl:call-template name="numero">
                <xsl:with-param name="v" select="$imponibile"/>
              </xsl:call-template>
            </td>
          </tr>
          <tr>
            <th>Totale IVA</th>
            <td class="num">
              <xsl:call-template name="numero">
                <xsl:with-param name="v" select="$imposta"/>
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
        <xsl:for-each select="$documento/*[local-name()='DatiCassaPrevidenziale']">
          <tr>
            <th>Cassa previdenziale <xsl:value-of select="*[local-name()='TipoCassa']"/></th>
            <td class="num">
              <xsl:call-template name="numero">
                <xsl:with-param name="v" select="*[local-name()='ImportoContributoCassa']"/>
              </xsl:call-template>
            </td>
          </tr>
        </xsl:for-each>
        <xsl:for-each select="$documento/*[local-name()='DatiBollo']">
          <tr>
            <th>Bollo</th>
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
                <xsl:call-template name="numero">
                  <xsl:with-param name="v" select="$imponibile + $imposta"/>
                </xsl:call-template>
              </xsl:otherwise>
            </xsl:choose>
          </td>
        </tr>
        <xsl:for-each select="$documento/*[local-name()='DatiRitenuta']">
          <tr>
            <th>
              <xsl:text>Ritenuta </xsl:text>
              <xsl:value-of select="*[local-name()='TipoRitenuta']"/>
              <xsl:if test="*[local-name()='AliquotaRitenuta']">
                <xsl:text> (</xsl:text>
                <xsl:call-template name="numero">
                  <xsl:with-param name="v" select="*[local-name()='AliquotaRitenuta']"/>
                </xsl:call-template>
                <xsl:text>%)</xsl:text>
              </xsl:if>
            </th>
            <td class="num">
              <xsl:call-template name="numero">
                <xsl:with-param name="v" select="*[local-name()='ImportoRitenuta']"/>
              </xsl:call-template>
            </td>
          </tr>
        </xsl:for-each>
      </tbody>
    </table>
  </xsl:template>

  <!-- Orders, contracts, agreements, receipts, invoices and transport
       documents the invoice refers to. -->
  <xsl:template name="riferimenti">
    <xsl:param name="generali"/>
    <xsl:variable name="collegati" select="$generali/*[local-name()='DatiOrdineAcquisto' or local-name()='DatiContratto' or local-name()='DatiConvenzione' or local-name()='DatiRicezione' or local-name()='DatiFattureCollegate']"/>
    <xsl:variable name="ddt" select="$generali/*[local-name()='DatiDDT']"/>
    <xsl:if test="$collegati or $ddt">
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
        </tbody>
      </table>
    </xsl:if>
    <xsl:for-each select="$generali/*[local-name()='DatiTrasporto']">
      <p class="trasporto">
        <xsl:text>Trasporto</xsl:text>
        <xsl:variable name="vettore">
          <xsl:call-template name="nome">
            <xsl:with-param name="anagrafica" select="*[local-name()='DatiAnagraficiVettore']/*[local-name()='Anagrafica']"/>
          </xsl:call-template>
        </xsl:variable>
        <xsl:if test="$vettore != ''">
          <xsl:text>, vettore: </xsl:text>
          <xsl:value-of select="$vettore"/>
        </xsl:if>
        <xsl:if test="*[local-name()='CausaleTrasporto']">
          <xsl:text>, causale: </xsl:text>
          <xsl:value-of select="*[local-name()='CausaleTrasporto']"/>
        </xsl:if>
        <xsl:if test="*[local-name()='NumeroColli']">
          <xsl:text>, colli: </xsl:text>
          <xsl:value-of select="*[local-name()='NumeroColli']"/>
        </xsl:if>
        <xsl:if test="*[local-name()='DataOraConsegna']">
          <xsl:text>, consegna: </xsl:text>
          <xsl:call-template name="data">
            <xsl:with-param name="v" select="substring(*[local-name()='DataOraConsegna'], 1, 10)"/>
          </xsl:call-template>
        </xsl:if>
      </p>
    </xsl:for-each>
  </xsl:template>

  <xsl:template name="linee-riferite">
    <xsl:for-each select="*[local-name()='RiferimentoNumeroLinea']">
      <xsl:if test="position() &gt; 1">, </xsl:if>
      <xsl:value-of select="."/>
    </xsl:for-each>
  </xsl:template>

  <xsl:template name="pagamento">
    <xsl:param name="corpo"/>
    <xsl:variable name="pagamenti" select="$corpo/*[local-name()='DatiPagamento']"/>
    <xsl:if test="$pagamenti">
      <h2>Pagamento</h2>
      <xsl:for-each select="$pagamenti">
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
                  <xsl:if test="*[local-name()='BIC']">
                    <xsl:text> BIC </xsl:text>
                    <xsl:value-of select="*[local-name()='BIC']"/>
                  </xsl:if>
                </td>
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
    <xsl:variable name="testata" select="*[local-name()='FatturaElettronicaHeader']"/>
    <xsl:variable name="corpi" select="*[local-name()='FatturaElettronicaBody']"/>
    <xsl:for-each select="$corpi">
      <xsl:variable name="documento" select="*[local-name()='DatiGenerali']/*[local-name()='DatiGeneraliDocumento']"/>
      <xsl:variable name="beni" select="*[local-name()='DatiBeniServizi']"/>
      <div class="fattura semplificata">
        <xsl:if test="count($corpi) &gt; 1">
          <p class="lotto">Lotto di <xsl:value-of select="count($corpi)"/> fatture:
            fattura <xsl:value-of select="position()"/></p>
        </xsl:if>
        <xsl:call-template name="intestazione">
          <xsl:with-param name="corpo" select="."/>
        </xsl:call-template>
        <p class="avviso">Fattura semplificata</p>
        <div class="soggetti">
          <xsl:for-each select="$testata/*[local-name()='CedentePrestatore']">
            <xsl:call-template name="soggetto">
              <xsl:with-param name="ruolo">Cedente / prestatore (fornitore)</xsl:with-param>
              <xsl:with-param name="classe">cedente</xsl:with-param>
              <xsl:with-param name="anagrafica" select="."/>
              <xsl:with-param name="fiscali" select="."/>
              <xsl:with-param name="sede" select="*[local-name()='Sede']"/>
            </xsl:call-template>
          </xsl:for-each>
          <xsl:for-each select="$testata/*[local-name()='CessionarioCommittente']">
            <xsl:call-template name="soggetto">
              <xsl:with-param name="ruolo">Cessionario / committente (cliente)</xsl:with-param>
              <xsl:with-param name="classe">cessionario</xsl:with-param>
              <xsl:with-param name="anagrafica" select="*[local-name()='AltriDatiIdentificativi']"/>
              <xsl:with-param name="fiscali" select="*[local-name()='IdentificativiFiscali']"/>
              <xsl:with-param name="sede" select="*[local-name()='AltriDatiIdentificativi']/*[local-name()='Sede']"/>
            </xsl:call-template>
          </xsl:for-each>
        </div>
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
                    <xsl:if test="*[local-name()='Natura']">
                      <xsl:text> </xsl:text>
                      <xsl:value-of select="*[local-name()='Natura']"/>
                    </xsl:if>
                  </td>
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
                <xsl:call-template name="numero">
                  <xsl:with-param name="v" select="sum($beni/*[local-name()='Importo'])"/>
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

  <!-- A number the Italian way (1.234,50); text that is no number as it
       stands. -->
  <xsl:template name="numero">
    <xsl:param name="v"/>
    <xsl:choose>
      <xsl:when test="string(number($v)) != 'NaN'">
        <xsl:value-of select="format-number($v, '#.##0,00######', 'it')"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="$v"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="tipo-documento">
    <xsl:param name="codice"/>
    <xsl:choose>
      <xsl:when test="$codice = 'TD01'">Fattura</xsl:when>
      <xsl:when test="$codice = 'TD02'">Acconto / anticipo su fattura</xsl:when>
      <xsl:when test="$codice = 'TD03'">Acconto / anticipo su parcella</xsl:when>
      <xsl:when test="$codice = 'TD04'">Nota di credito</xsl:when>
      <xsl:when test="$codice = 'TD05'">Nota di debito</xsl:when>
      <xsl:when test="$codice = 'TD06'">Parcella</xsl:when>
      <xsl:when test="$codice = 'TD07'">Fattura semplificata</xsl:when>
      <xsl:when test="$codice = 'TD08'">Nota di credito semplificata</xsl:when>
      <xsl:when test="$codice = 'TD09'">Nota di debito semplificata</xsl:when>
      <xsl:when test="$codice = 'TD16'">Integrazione fattura reverse charge interno</xsl:when>
      <xsl:when test="$codice = 'TD17'">Integrazione / autofattura per acquisto servizi dall'estero</xsl:when>
      <xsl:when test="$codice = 'TD18'">Integrazione per acquisto di beni intracomunitari</xsl:when>
      <xsl:when test="$codice = 'TD19'">Integrazione / autofattura per acquisto di beni ex art. 17 c. 2 DPR 633/72</xsl:when>
      <xsl:when test="$codice = 'TD20'">Autofattura per regolarizzazione e integrazione delle fatture</xsl:when>
      <xsl:when test="$codice = 'TD21'">Autofattura per splafonamento</xsl:when>
      <xsl:when test="$codice = 'TD22'">Estrazione beni da deposito IVA</xsl:when>
      <xsl:when test="$codice = 'TD23'">Estrazione beni da deposito IVA con versamento dell'IVA</xsl:when>
      <xsl:when test="$codice = 'TD24'">Fattura differita (art. 21, c. 4, lett. a)</xsl:when>
      <xsl:when test="$codice = 'TD25'">Fattura differita (art. 21, c. 4, terzo periodo, lett. b)</xsl:when>
      <xsl:when test="$codice = 'TD26'">Cessione di beni ammortizzabili e passaggi interni</xsl:when>
      <xsl:when test="$codice = 'TD27'">Fattura per autoconsumo o per cessioni gratuite senza rivalsa</xsl:when>
      <xsl:when test="$codice = 'TD28'">Acquisti da San Marino con IVA</xsl:when>
      <xsl:when test="$codice = 'TD29'">Comunicazione per omessa o irregolare fatturazione</xsl:when>
      <xsl:when test="$codice = ''">Documento</xsl:when>
      <xsl:otherwise>Documento <xsl:value-of select="$codice"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="natura">
    <xsl:param name="codice"/>
    <xsl:choose>
      <xsl:when test="$codice = 'N1'">escluse ex art. 15</xsl:when>
      <xsl:when test="$codice = 'N2'">non soggette</xsl:when>
      <xsl:when test="$codice = 'N2.1'">non soggette (artt. da 7 a 7-septies)</xsl:when>
      <xsl:when test="$codice = 'N2.2'">non soggette, altri casi</xsl:when>
      <xsl:when test="$codice = 'N3'">non imponibili</xsl:when>
      <xsl:when test="$codice = 'N3.1'">non imponibili, esportazioni</xsl:when>
      <xsl:when test="$codice = 'N3.2'">non imponibili, cessioni intracomunitarie</xsl:when>
      <xsl:when test="$codice = 'N3.3'">non imponibili, cessioni verso San Marino</xsl:when>
      <xsl:when test="$codice = 'N3.4'">non imponibili, operazioni assimilate alle esportazioni</xsl:when>
      <xsl:when test="$codice = 'N3.5'">non imponibili, dichiarazioni d'intento</xsl:when>
      <xsl:when test="$codice = 'N3.6'">non imponibili, altre operazioni</xsl:when>
      <xsl:when test="$codice = 'N4'">esenti</xsl:when>
      <xsl:when test="$codice = 'N5'">regime del margine / IVA non esposta</xsl:when>
      <xsl:when test="starts-with($codice, 'N6')">inversione contabile</xsl:when>
      <xsl:when test="$codice = 'N7'">IVA assolta in altro stato UE</xsl:when>
      <xsl:otherwise><xsl:value-of select="$codice"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="modalita">
    <xsl:param name="codice"/>
    <xsl:choose>
      <xsl:when test="$codice = 'MP01'">Contanti</xsl:when>
      <xsl:when test="$codice = 'MP02'">Assegno</xsl:when>
      <xsl:when test="$codice = 'MP03'">Assegno circolare</xsl:when>
      <xsl:when test="$codice = 'MP04'">Contanti presso Tesoreria</xsl:when>
      <xsl:when test="$codice = 'MP05'">Bonifico</xsl:when>
      <xsl:when test="$codice = 'MP06'">Vaglia cambiario</xsl:when>
      <xsl:when test="$codice = 'MP07'">Bollettino bancario</xsl:when>
      <xsl:when test="$codice = 'MP08'">Carta di pagamento</xsl:when>
      <xsl:when test="$codice = 'MP09'">RID</xsl:when>
      <xsl:when test="$codice = 'MP10'">RID utenze</xsl:when>
      <xsl:when test="$codice = 'MP11'">RID veloce</xsl:when>
      <xsl:when test="$codice = 'MP12'">RIBA</xsl:when>
      <xsl:when test="$codice = 'MP13'">MAV</xsl:when>
      <xsl:when test="$codice = 'MP14'">Quietanza erario</xsl:when>
      <xsl:when test="$codice = 'MP15'">Giroconto su conti di contabilità speciale</xsl:when>
      <xsl:when test="$codice = 'MP16'">Domiciliazione bancaria</xsl:when>
      <xsl:when test="$codice = 'MP17'">Domiciliazione postale</xsl:when>
      <xsl:when test="$codice = 'MP18'">Bollettino di c/c postale</xsl:when>
      <xsl:when test="$codice = 'MP19'">SEPA Direct Debit</xsl:when>
      <xsl:when test="$codice = 'MP20'">SEPA Direct Debit CORE</xsl:when>
      <xsl:when test="$codice = 'MP21'">SEPA Direct Debit B2B</xsl:when>
      <xsl:when test="$codice = 'MP22'">Trattenuta su somme già riscosse</xsl:when>
      <xsl:when test="$codice = 'MP23'">PagoPA</xsl:when>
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
    .soggetti { display: flex; gap: 1em; margin-top: 0.8em; }
    .soggetto { flex: 1; border: 1px solid #bbb; padding: 0.4em 0.7em; }
    .soggetto h2 { margin-top: 0.2em; }
    .soggetto .nome { font-weight: bold; }
    table { width: 100%; border-collapse: collapse; }
    th, td { border-bottom: 1px solid #ccc; padding: 0.2em 0.4em; vertical-align: top;
             text-align: left; }
    thead th { background: #eee; font-size: 9.5pt; }
    .num { text-align: right; white-space: nowrap; }
    .testo { white-space: pre-line; overflow-wrap: anywhere; }
    .codice, .periodo { display: inline-block; color: #555; font-size: 9.5pt; }
    .periodo { display: block; }
    table.totali { width: auto; margin-left: auto; }
    tr.totale th, tr.totale td { font-weight: bold; border-top: 2px solid #444; }
    @page { size: A4; margin: 15mm 12mm; }
    @media print {
      body { font-size: 9.5pt; max-width: none; margin: 0; padding: 0; }
      .fattura + .fattura { break-before: page; border: 0; margin: 0; padding: 0; }
      thead { display: table-header-group; }
      tr, .soggetto { break-inside: avoid; }
      h2 { break-after: avoid; }
      a { color: inherit; text-decoration: none; }
    }
  </xsl:template>

</xsl:stylesheet>
