<?xml version="1.0"?>
<!--
  A stand-in, written for the tests, for the tax agency's published view of
  an ordinary invoice (the FoglioStileFatturaPA / fatturaPA_v1.2.x.xsl that
  users give to FoglioStile). It uses the constructs that stylesheet relies
  on: XSLT version 1.1 declared, the invoice's root matched by its namespace
  (a:FatturaElettronica), the version read from the root's versione
  attribute, unprefixed paths below the root, for-each over repeated parts,
  a named template with a parameter, substring() on dates and xsl:choose on
  codes.
-->
<xsl:stylesheet
	version="1.1"
	xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
	xmlns:a="http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2">
	<xsl:output method="html" />

	<xsl:template name="DataItaliana">
		<xsl:param name="Iso" />
		<xsl:value-of select="concat(substring($Iso,9,2), '/', substring($Iso,6,2), '/', substring($Iso,1,4))" />
	</xsl:template>

	<xsl:template match="/">
		<html>
			<body>
				<xsl:if test="a:FatturaElettronica">
					<p id="versione">Versione <xsl:value-of select="a:FatturaElettronica/@versione" /></p>
					<xsl:for-each select="a:FatturaElettronica/FatturaElettronicaHeader/DatiTrasmissione">
						<p id="trasmissione">
							<xsl:value-of select="IdTrasmittente/IdPaese" />
							<xsl:value-of select="IdTrasmittente/IdCodice" />
							<xsl:text> </xsl:text>
							<xsl:value-of select="ProgressivoInvio" />
						</p>
					</xsl:for-each>
					<xsl:for-each select="a:FatturaElettronica/FatturaElettronicaHeader/CedentePrestatore/DatiAnagrafici">
						<p id="cedente">
							<xsl:value-of select="IdFiscaleIVA/IdPaese" />
							<xsl:value-of select="IdFiscaleIVA/IdCodice" />
							<xsl:text> </xsl:text>
							<xsl:value-of select="Anagrafica/Denominazione" />
							<xsl:value-of select="Anagrafica/Nome" />
							<xsl:if test="Anagrafica/Cognome">
								<xsl:text> </xsl:text>
								<xsl:value-of select="Anagrafica/Cognome" />
							</xsl:if>
							<xsl:variable name="RF">
								<xsl:value-of select="RegimeFiscale" />
							</xsl:variable>
							<xsl:choose>
								<xsl:when test="$RF='RF01'"> (ordinario)</xsl:when>
								<xsl:when test="$RF='RF19'"> (forfettario)</xsl:when>
								<xsl:otherwise> (altro)</xsl:otherwise>
							</xsl:choose>
						</p>
					</xsl:for-each>
					<xsl:for-each select="a:FatturaElettronica/FatturaElettronicaBody">
						<div class="corpo">
							<p class="documento">
								<xsl:variable name="TD">
									<xsl:value-of select="DatiGenerali/DatiGeneraliDocumento/TipoDocumento" />
								</xsl:variable>
								<xsl:choose>
									<xsl:when test="$TD='TD01'">Fattura</xsl:when>
									<xsl:when test="$TD='TD04'">Nota di credito</xsl:when>
									<xsl:otherwise><xsl:value-of select="$TD" /></xsl:otherwise>
								</xsl:choose>
								<xsl:text> n. </xsl:text>
								<xsl:value-of select="DatiGenerali/DatiGeneraliDocumento/Numero" />
								<xsl:text> del </xsl:text>
								<xsl:call-template name="DataItaliana">
									<xsl:with-param name="Iso" select="DatiGenerali/DatiGeneraliDocumento/Data" />
								</xsl:call-template>
							</p>
							<ul>
								<xsl:for-each select="DatiBeniServizi/DettaglioLinee">
									<li>
										<xsl:value-of select="NumeroLinea" />
										<xsl:text>: </xsl:text>
										<xsl:value-of select="Descrizione" />
										<xsl:text> = </xsl:text>
										<xsl:value-of select="PrezzoTotale" />
									</li>
								</xsl:for-each>
							</ul>
							<xsl:for-each select="Allegati">
								<p class="allegato"><xsl:value-of select="NomeAttachment" /></p>
							</xsl:for-each>
						</div>
					</xsl:for-each>
				</xsl:if>
			</body>
		</html>
	</xsl:template>
</xsl:stylesheet>
